// The step display's lines: who wrote them, where each one is, and boxes clear of them.
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/main_window.h"
#include "ui/window_parts.h"

namespace kalvora {

// The colour of the program's lines: a dark blue, as far from the pupil's black as a
// printed key is from the pupil's writing, and readable on the display's white.
const QColor kProgramColour(25, 80, 160);
const QColor kStruckColour(128, 128, 128);

TLineMark MarkOf(const QTextBlock& block) {
  const auto* origin = static_cast<const TLineOrigin*>(block.userData());
  if (origin && origin->Text == block.text() && origin->Mark != TLineMark::Gestrichen)
    return origin->Mark;
  if (block.length() <= 1) return TLineMark::None;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    if (!it.fragment().charFormat().fontStrikeOut()) return TLineMark::None;
  }
  return TLineMark::Gestrichen;
}

TLineRole RoleOf(const QTextBlock& block) {
  return RoleOfMark(MarkOf(block));
}

void SetMark(QTextBlock block, TLineMark mark) {
  QTextCursor cursor(block);
  if (mark == TLineMark::Gestrichen) {
    Strike(cursor, block);
    return;
  }
  block.setUserData(mark == TLineMark::None ? nullptr : new TLineOrigin(mark, block.text()));
  if (RoleOfMark(mark) != TLineRole::Shown || block.length() <= 1) return;
  cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  cursor.mergeCharFormat(ProgramFormat());
}

void Strike(QTextCursor& cursor, const QTextBlock& block) {
  QTextCharFormat struck;
  struck.setFontStrikeOut(true);
  struck.setForeground(kStruckColour);
  cursor.setPosition(block.position());
  cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  cursor.mergeCharFormat(struck);
  cursor.clearSelection();
}

QTextCharFormat PlainFormat() {
  return {};
}

QTextCharFormat ProgramFormat() {
  QTextCharFormat format;
  format.setForeground(kProgramColour);
  return format;
}

QTextCharFormat FormatOf(TLineMark mark) {
  return RoleOfMark(mark) == TLineRole::Shown ? ProgramFormat() : PlainFormat();
}

// Appends lines the way a memo's line list does, each line ending with a line break: a line
// goes into the empty last paragraph (an empty memo, or the fresh line after the last
// append), or into a new one when text was typed after the last break; a fresh empty
// paragraph follows it, where the caret is left, so that typing starts a new line. The
// memo's lines do not count that trailing empty paragraph (StepLines). role says who wrote
// the lines.
void AppendLines(QPlainTextEdit* memo, const QStringList& lines, TLineMark mark) {
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  // One edit block: the memo lays out the new lines once, not once per line.
  cursor.beginEditBlock();
  for (const QString& line : lines) {
    if (!cursor.block().text().isEmpty()) cursor.insertBlock(QTextBlockFormat(), PlainFormat());
    cursor.insertText(line, FormatOf(mark));
    cursor.block().setUserData(mark == TLineMark::None ? nullptr : new TLineOrigin(mark, line));
    cursor.insertBlock(QTextBlockFormat(), PlainFormat());
    // A block split off another may carry its origin along.
    cursor.block().setUserData(nullptr);
  }
  cursor.endEditBlock();
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

// The lines of one paragraph of a memo: a line break typed with Shift+Enter stays inside
// the paragraph, and still ends a line.
QStringList ParagraphLines(const QTextBlock& block) {
  return block.text().split(QChar::LineSeparator);
}

// Where a line of a memo begins and ends, counted as StepLines counts lines; nothing when
// there is no such line.
std::optional<std::pair<int, int>> LineSpan(const QPlainTextEdit* memo, size_t line) {
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    const QStringList parts = ParagraphLines(block);
    const auto count = static_cast<size_t>(parts.size());
    if (line >= count) {
      line -= count;
      continue;
    }
    qsizetype start = block.position();
    for (size_t i = 0; i < line; ++i)
      start += parts[static_cast<qsizetype>(i)].size() + 1;
    const qsizetype end = start + parts[static_cast<qsizetype>(line)].size();
    return std::pair{static_cast<int>(start), static_cast<int>(end)};
  }
  return std::nullopt;
}

// A message box titled with the window's caption, application-modal, that does not block
// the caller: the box deletes itself when closed.
QMessageBox* ShowMessageBox(QWidget* window, QMessageBox::Icon icon, const QString& message,
                            const char* name) {
  const QString title = window ? window->windowTitle() : QStringLiteral("Kalvora");
  auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, window);
  box->setObjectName(QString::fromLatin1(name));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  // Without a window manager nothing gives the window the focus back when the box closes.
  if (window)
    QObject::connect(box, &QDialog::finished, window, [window] { window->activateWindow(); });
  box->show();
  box->activateWindow();
  return box;
}

// Moves a shown box so that it covers nothing of keep (screen coordinates): below it, above
// it, or beside the window, whichever fits on the screen first. The box is placed by its
// inside; until the window manager has framed it, its frame is taken to be at least as wide
// as any manager's, so that the real frame covers no more than the one reckoned with.
void PlaceClearOf(QWidget* box, const QRect& keep, const QRect& window) {
  box->adjustSize();
  const QRect inside = box->geometry();
  const QRect outside = box->frameGeometry();
  QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                 outside.right() - inside.right(), outside.bottom() - inside.bottom());
  if (frame.isNull()) frame = QMargins(8, 40, 8, 12);
  const QSize outer = inside.size().grownBy(frame);
  QScreen* screen = QGuiApplication::screenAt(keep.center());
  if (!screen) screen = box->screen();
  const QRect free = screen->availableGeometry();
  const int gap = 8;
  const int centred = window.center().x() - outer.width() / 2;
  const int middle = window.center().y() - outer.height() / 2;
  const QPoint places[] = {
      {centred, keep.bottom() + 1 + gap},
      {centred, keep.top() - gap - outer.height()},
      {window.right() + 1 + gap, middle},
      {window.left() - gap - outer.width(), middle},
      {free.right() + 1 - outer.width(), free.bottom() + 1 - outer.height()},
      {free.left(), free.top()},
  };
  for (QPoint place : places) {
    QRect rect(place, outer);
    // Pulled sideways onto the screen, which does not bring it over keep vertically.
    if (rect.left() < free.left()) rect.moveLeft(free.left());
    if (rect.right() > free.right()) rect.moveRight(free.right());
    if (!free.contains(rect) || rect.intersects(keep)) continue;
    box->setGeometry(QRect(rect.topLeft() + QPoint(frame.left(), frame.top()), inside.size()));
    return;
  }
}

std::vector<std::string> TForm1::StepLines() const {
  std::vector<std::string> lines;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next()) {
    for (const QString& line : ParagraphLines(block))
      lines.push_back(line.toUtf8().toStdString());
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

size_t TForm1::CaretLine() const {
  const QTextCursor caret = mTerme->textCursor();
  const QTextBlock here = caret.block();
  qsizetype line = 0;
  for (QTextBlock block = mTerme->document()->begin(); block != here; block = block.next())
    line += ParagraphLines(block).size();
  line += here.text().left(caret.positionInBlock()).count(QChar::LineSeparator);
  return static_cast<size_t>(line);
}

std::vector<TLineRole> TForm1::StepRoles() const {
  std::vector<TLineRole> roles;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next()) {
    const TLineRole role = RoleOf(block);
    roles.insert(roles.end(), static_cast<size_t>(ParagraphLines(block).size()), role);
  }
  roles.resize(StepLines().size());
  return roles;
}

void TForm1::SelectLine(size_t line) {
  const auto span = LineSpan(mTerme, line);
  if (!span) return;
  // The caret at the line's start, so that a long line is shown from its beginning.
  QTextCursor cursor(mTerme->document());
  cursor.setPosition(span->second);
  cursor.setPosition(span->first, QTextCursor::KeepAnchor);
  mTerme->setTextCursor(cursor);
  mTerme->ensureCursorVisible();
}

QRect TForm1::LineOnScreen(size_t line) const {
  const auto span = LineSpan(mTerme, line);
  if (!span) return {};
  QTextCursor start(mTerme->document());
  start.setPosition(span->first);
  QTextCursor end(mTerme->document());
  end.setPosition(span->second);
  const QRect first = mTerme->cursorRect(start);
  const QRect last = mTerme->cursorRect(end);
  // The whole width of the display, for a wrapped line as for a short one.
  QRect rect(0, first.top(), mTerme->viewport()->width(), last.bottom() - first.top() + 1);
  rect = rect.intersected(mTerme->viewport()->rect());
  if (rect.isEmpty()) return {};
  return QRect(mTerme->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

TDisplay TForm1::Display() const {
  return {StepLines(), StepRoles(), CaretLine()};
}

}  // namespace kalvora
