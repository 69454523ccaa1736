// What the window's files share: who wrote a paragraph of the step display, appending and
// finding its lines, and the message boxes that stand clear of them. Inside the window only.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextBlock>

#include <cstddef>
#include <optional>
#include <utility>

#include "check/check.h"
#include "check/marks.h"

namespace kalvora {

// The window with its frame, in pixels.
inline constexpr QSize kOuterSize(566, 300);

// The window's fonts at their pixel sizes. A family that is not installed is left out of
// the request: asking Qt for a missing family first makes it search the system's
// substitutes for that family, anew for every size and weight, and the stand-ins named
// after each design family are what that search finds.
class TFonts {
 public:
  TFonts() {
    // A family that several foundries provide is listed as "Family [Foundry]".
    for (const QString& family : QFontDatabase::families())
      Installed << family.section(QStringLiteral(" ["), 0, 0);
  }

  // The window's own font and the label's: a regular proportional font.
  QFont Sans(int pixels) const {
    return Pixel({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, pixels, false);
  }

  // The term field and the step display: a bold monospaced font. Liberation Mono is
  // metric-compatible with Courier New.
  QFont Mono(int pixels) const {
    return Pixel({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                  QStringLiteral("DejaVu Sans Mono")},
                 pixels, true);
  }

  // The base-set panel's symbol font, which nothing on the panel displays.
  QFont Symbol(int pixels) const {
    return Pixel({QStringLiteral("Symbol erw."), QStringLiteral("DejaVu Sans")}, pixels, false);
  }

 private:
  QStringList Installed;

  QFont Pixel(const QStringList& families, int pixels, bool bold) const {
    QStringList present;
    for (const QString& family : families)
      if (Installed.contains(family, Qt::CaseInsensitive)) present << family;
    QFont font;
    // With none of them installed, Qt looks for a stand-in by the style hint.
    font.setFamilies(present.isEmpty() ? families : present);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleHint(bold ? QFont::TypeWriter : QFont::SansSerif);
    return font;
  }
};

// Names a new control and puts it at its place on its parent.
template <typename TControl>
TControl* Placed(TControl* control, const char* name, const QRect& geometry) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

// Who wrote a paragraph of the step display, and its text at the time: the paragraph is
// theirs while its text is unchanged.
class TLineOrigin : public QTextBlockUserData {
 public:
  TLineOrigin(TLineMark mark, QString text) : Mark(mark), Text(std::move(text)) {}
  const TLineMark Mark;
  const QString Text;
};

// Who wrote a paragraph: the mark it was given while its text is unchanged, struck when all
// of it is drawn struck through, else the pupil's (None); and the role that mark gives it.
TLineMark MarkOf(const QTextBlock& block);
TLineRole RoleOf(const QTextBlock& block);

// Gives a paragraph its mark (None takes it away): the program's lines are coloured,
// Gestrichen struck through, in the document's undo as it is set.
void SetMark(QTextBlock block, TLineMark mark);

// Draws paragraphs struck through and grey, in one edit of cursor's document. The strike is
// part of the text's format, so that Ctrl+Z takes it back with the edit it belongs to.
void Strike(QTextCursor& cursor, const QTextBlock& block);

// The format of text the pupil writes and of the tasks: never struck or coloured, whatever
// stands beside it.
QTextCharFormat PlainFormat();
// The format of the program's lines ("&Rechenschritt", "&Tipp"): their own colour, the same
// font. Part of the text, so that it costs a long line no second layout.
QTextCharFormat ProgramFormat();
// The format of text inserted with role.
QTextCharFormat FormatOf(TLineMark mark);

// Appends lines the way a memo's line list does, each line ending with a line break: a line
// goes into the empty last paragraph (an empty memo, or the fresh line after the last
// append), or into a new one when text was typed after the last break; a fresh empty
// paragraph follows it, where the caret is left, so that typing starts a new line. The
// memo's lines do not count that trailing empty paragraph (StepLines). role says who wrote
// the lines.
void AppendLines(QPlainTextEdit* memo, const QStringList& lines, TLineMark mark = TLineMark::None);

// The lines of one paragraph of a memo: a line break typed with Shift+Enter stays inside
// the paragraph, and still ends a line.
QStringList ParagraphLines(const QTextBlock& block);

// Where a line of a memo begins and ends, counted as StepLines counts lines; nothing when
// there is no such line.
std::optional<std::pair<int, int>> LineSpan(const QPlainTextEdit* memo, size_t line);

// A message box titled with the window's caption, application-modal, that does not block
// the caller: the box deletes itself when closed.
QMessageBox* ShowMessageBox(QWidget* window, QMessageBox::Icon icon, const QString& message,
                            const char* name);

// Asks for a sheet: its code as typed, or a sheet's text file chosen; both "" for cancel.
std::pair<QString, QString> AskForSheet(QWidget* window);

// Moves a shown box so that it covers nothing of keep (screen coordinates): below it, above
// it, or beside the window, whichever fits on the screen first.
void PlaceClearOf(QWidget* box, const QRect& keep, const QRect& window);

}  // namespace kalvora
