// The window's practice buttons: "&Aufgabe", "&Prüfen" and "&Tipp" ask the session
// (practice/session.h) and show its answer: the lines, the marks, the box, the level; the
// progress view shows the record.
#include <QDate>
#include <QDateTime>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

#include "ui/main_window.h"
#include "ui/progress_view.h"
#include "ui/window_parts.h"

namespace kalvora {

TMoment TForm1::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString(),
          now.toMSecsSinceEpoch()};
}

void TForm1::ShowLevel() {
  const QString text = QStringLiteral("Stufe %1").arg(Session.Level());
  lStufe->setText(text);
  lStufe->setAccessibleName(text);
}

void TForm1::bAufgabeClick() {
  FinishRestoring();
  const TNewTask task = Session.NewTask(StepLines(), Now());
  SetTermText(task.Task);
  // The lines before the task (an empty line that sets its block apart) are the pupil's.
  QStringList before;
  for (size_t i = 0; i < task.TaskLine; ++i)
    before << QString::fromStdString(task.Lines[i]);
  if (!before.isEmpty()) AppendLines(mTerme, before);
  AppendLines(mTerme, {QString::fromStdString(task.Task)}, TLineMark::Aufgabe);
  SetStepEnabled(true);
  FocusSteps();
}

void TForm1::bPruefenClick() {
  FinishRestoring();
  ClearHintMarks();
  const TCheckAnswer answer = Session.Check(Display(), Now(), Var1Name(), Var2Name());
  const TBlockCheck& check = answer.Check;
  WorkChanged();
  if (answer.Entry) Record(*answer.Entry);
  if (answer.LevelMoved != 0) ShowLevel();
  const QString message = QString::fromStdString(answer.Message);
  FocusSteps();
  if (check.FirstWrong) SelectLine(*check.FirstWrong);
  QMessageBox* box = ShowMessageBox(
      this, check.Warning ? QMessageBox::Warning : QMessageBox::Information, message, "PruefenBox");
  // The box stands clear of the line it is about and of the block's task.
  QRect keep;
  if (check.FirstWrong) keep = LineOnScreen(*check.FirstWrong);
  if (!check.Verdicts.empty()) keep = keep.united(LineOnScreen(check.First));
  if (!keep.isEmpty()) PlaceClearOf(box, keep, frameGeometry());
}

void TForm1::bTippClick() {
  FinishRestoring();
  ClearHintMarks();
  const THintAnswer answer = Session.Hint(Display(), Var1Name(), Var2Name());
  const THint& hint = answer.Hint;
  QRect keep;
  if (hint.HasTerm) {
    if (answer.Mark) MarkOperations(hint);
    size_t line = hint.Line;
    if (answer.WriteNext) line = WriteHintLine(answer);
    keep = LineOnScreen(line);
  }
  if (hint.First < hint.End) keep = keep.united(LineOnScreen(hint.First));
  FocusSteps();
  QMessageBox* box = ShowMessageBox(
      this, QMessageBox::Information,
      QString::fromUtf8(hint.Message.data(), static_cast<qsizetype>(hint.Message.size())),
      "TippBox");
  if (!keep.isEmpty()) PlaceClearOf(box, keep, frameGeometry());
}

void TForm1::MarkOperations(const THint& hint) {
  const auto span = LineSpan(mTerme, hint.Line);
  if (!span || hint.Marks.empty()) return;
  // The marks count bytes of the line's UTF-8 text; the display counts UTF-16 units.
  QTextCursor line(mTerme->document());
  line.setPosition(span->first);
  line.setPosition(span->second, QTextCursor::KeepAnchor);
  const QByteArray bytes = line.selectedText().toUtf8();
  const auto units = [&](size_t offset) {
    const auto end = static_cast<qsizetype>(std::min<size_t>(offset, bytes.size()));
    return static_cast<int>(QString::fromUtf8(bytes.left(end)).size());
  };
  QTextCharFormat marked;
  marked.setBackground(QColor(255, 221, 87));
  marked.setForeground(QColor(Qt::black));
  QList<QTextEdit::ExtraSelection> marks;
  for (const auto& [first, end] : hint.Marks) {
    QTextCursor cursor(mTerme->document());
    cursor.setPosition(span->first + units(first));
    cursor.setPosition(span->first + units(end), QTextCursor::KeepAnchor);
    marks.append({cursor, marked});
  }
  mTerme->setExtraSelections(marks);
  MarkedLine = line;
  MarkedText = line.block().text();
}

void TForm1::ClearHintMarks() {
  if (MarkedLine.isNull()) return;
  MarkedLine = QTextCursor();
  MarkedText.clear();
  mTerme->setExtraSelections({});
}

void TForm1::DropMarksOnEdit() {
  if (!MarkedLine.isNull() && MarkedLine.block().text() != MarkedText) ClearHintMarks();
}

size_t TForm1::WriteHintLine(const THintAnswer& answer) {
  const THint& hint = answer.Hint;
  const auto span = LineSpan(mTerme, answer.WriteAfter);
  if (!span) return hint.Line;
  std::vector<QTextBlock> struck;
  for (const size_t line : answer.Strike) {
    if (const auto at = LineSpan(mTerme, line)) struck.push_back(mTerme->document()->findBlock(at->first));
  }
  const QString next =
      QString::fromUtf8(hint.Next.data(), static_cast<qsizetype>(hint.Next.size()));
  QTextDocument* document = mTerme->document();
  QTextCursor cursor(document);
  // One edit that Ctrl+Z takes back: the strikes and the program's line.
  cursor.beginEditBlock();
  for (const QTextBlock& block : struck)
    Strike(cursor, block);
  cursor.setPosition(span->second);
  cursor.insertBlock(QTextBlockFormat(), PlainFormat());
  cursor.insertText(next, ProgramFormat());
  const int written = cursor.blockNumber();
  // The rest of a paragraph broken with Shift+Enter stays a line of its own below.
  if (!cursor.atBlockEnd()) cursor.insertBlock();
  QTextBlock block = document->findBlockByNumber(written);
  block.setUserData(new TLineOrigin(TLineMark::Tipp, block.text()));
  // The caret on a fresh line below it: an empty one that is there, or a new one.
  QTextBlock below = block.next();
  if (!below.isValid() || !below.text().isEmpty()) {
    cursor.setPosition(block.position() + block.length() - 1);
    cursor.insertBlock(QTextBlockFormat(), PlainFormat());
    cursor.block().setUserData(nullptr);
    below = cursor.block();
  }
  cursor.endEditBlock();
  cursor.setPosition(below.position());
  mTerme->setTextCursor(cursor);
  mTerme->ensureCursorVisible();
  return answer.WriteAfter + 1;
}

void TForm1::Record(const TRecordEntry& entry) {
  if (Store) {
    Store->AppendRecord(entry);  // kept by the store until it is written
  } else {
    UnsavedRecord.push_back(entry);
  }
}

QDialog* TForm1::ShowProgress() {
  TRecordRead record;
  if (Store) record = Store->ReadRecord();
  record.Entries.insert(record.Entries.end(), UnsavedRecord.begin(), UnsavedRecord.end());
  auto* view = new TProgressView(this, Session.Level(), record.Entries, QDate::currentDate(),
                                 record.Skipped);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setWindowModality(Qt::ApplicationModal);
  connect(view, &QDialog::finished, this, [this] { activateWindow(); });
  view->show();
  view->activateWindow();
  return view;
}

}  // namespace kalvora
