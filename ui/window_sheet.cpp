// «Arbeitsblatt…»: the tasks of a sheet, by its code or from its text file, put into the step
// display as tasks of their own, each under a numbered heading.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "teacher/sheet.h"
#include "ui/main_window.h"
#include "ui/window_parts.h"

namespace kalvora {
// The controls are children of a dialog on the stack, and exec returns only after it closes, so
// the lambda may hold chosen and dialog by reference. At most one returned string is filled, and
// Ok on an empty field gives the same pair as Cancel.
std::pair<QString, QString> AskForSheet(QWidget* window) {
  QDialog dialog(window);
  dialog.setObjectName(QStringLiteral("SheetDialog"));
  dialog.setWindowTitle(QStringLiteral("Arbeitsblatt"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(
      QStringLiteral("Gib den Code ein, der oben auf deinem Arbeitsblatt steht (zum Beispiel "
                     "2-12-4711):"),
      &dialog);
  label->setWordWrap(true);
  auto* code = new QLineEdit(&dialog);
  code->setObjectName(QStringLiteral("SheetCode"));
  code->setAccessibleName(QStringLiteral("Code"));
  label->setBuddy(code);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // ActionRole emits neither accepted nor rejected, so this button needs a connection of its own,
  // and a cancelled file chooser leaves the dialog open.
  QPushButton* file =
      buttons->addButton(QStringLiteral("&Datei öffnen…"), QDialogButtonBox::ActionRole);
  layout->addWidget(label);
  layout->addWidget(code);
  layout->addWidget(buttons);
  QString chosen;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(file, &QPushButton::clicked, &dialog, [&] {
    chosen = QFileDialog::getOpenFileName(&dialog, QStringLiteral("Arbeitsblatt öffnen"), QString(),
                                          QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    if (!chosen.isEmpty()) dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return {};
  if (!chosen.isEmpty()) return {QString(), chosen};
  return {code->text(), QString()};
}

void TForm1::SheetClick() {
  FinishRestoring();
  const auto [typed, path] = Ask.Sheet();
  if (typed.trimmed().isEmpty() && path.isEmpty()) return;
  TGivenSheet given;
  if (!path.isEmpty()) {
    const QByteArray data = ReadChosenFile(path);
    given = SheetOfFile(std::string_view(data.constData(), static_cast<size_t>(data.size())));
  } else {
    given = SheetOfCode(typed.toStdString());
  }
  // The throw comes before the session, SheetCode and the display are touched, so a sheet without
  // tasks changes none of them.
  if (given.Tasks.empty()) throw std::runtime_error(given.Message);
  const std::vector<std::string>& tasks = given.Tasks;
  Session.SheetGiven(tasks);
  SheetCode = QString::fromStdString(given.Code);
  PutSheetTasks(tasks);
}

// The code is stored even when it yields no tasks, but the session is told only of a sheet that
// has some. The display is left alone.
void TForm1::KeepSheetCode(const std::string& code) {
  SheetCode = QString::fromStdString(code);
  if (code.empty()) return;
  const TGivenSheet given = SheetOfCode(code);
  if (!given.Tasks.empty()) Session.SheetGiven(given.Tasks);
}

// tasks must not be empty, or firstAnswer stays -1, which is no position. In an empty display two
// tasks give six paragraphs: heading, task, empty line, then the same again.
void TForm1::PutSheetTasks(const std::vector<std::string>& tasks) {
  QTextDocument* document = mTerme->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // One edit that Ctrl+Z takes back. Each task under its heading, an empty line below it
  // where the pupil writes; an empty line first when the display's last line holds text.
  cursor.beginEditBlock();
  const auto newLine = [&cursor] {
    cursor.insertBlock(QTextBlockFormat(), PlainFormat());
    // A block split off another may carry its origin along.
    cursor.block().setUserData(nullptr);
  };
  const auto line = [&](const QString& text, TLineMark mark) {
    cursor.insertText(text, PlainFormat());
    // The text must be in place first, because a mark holds only while the paragraph's text is
    // unchanged.
    SetMark(cursor.block(), mark);
    newLine();
  };
  if (!cursor.block().text().isEmpty()) newLine();
  // When the last line held text, the break above left the cursor right below it, and this second
  // break makes the blank line between.
  if (const QTextBlock before = cursor.block().previous();
      before.isValid() && !before.text().isEmpty())
    newLine();
  int firstAnswer = -1;
  for (size_t i = 0; i < tasks.size(); ++i) {
    line(QStringLiteral("# %1.").arg(i + 1), TLineMark::None);
    line(QString::fromStdString(tasks[i]), TLineMark::Aufgabe);
    // Later insertions happen at or behind this position, so it still names the first task's empty
    // line after the loop.
    if (firstAnswer < 0) firstAnswer = cursor.position();
    if (i + 1 < tasks.size()) newLine();
  }
  cursor.endEditBlock();
  cursor.setPosition(firstAnswer);
  mTerme->setTextCursor(cursor);
  mTerme->ensureCursorVisible();
  FocusSteps();
}

}  // namespace kalvora
