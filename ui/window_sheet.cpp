// «Arbeitsblatt…»: the tasks of a sheet, by its code or from its text file, put into the step
// display as tasks of their own, each under a numbered heading.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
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

#include "engine/school_signs.h"
#include "practice/work_file.h"
#include "teacher/sheet.h"
#include "ui/main_window.h"
#include "ui/window_parts.h"

namespace kalvora {
namespace {

constexpr std::string_view kSheetLabel = "Blatt:";

// The tasks of a sheet's text file and the code its "# Blatt:" line names ("" without one):
// every line that is neither blank nor a comment or heading is a task.
std::vector<std::string> SheetFileTasks(std::string_view file, std::string& code) {
  const TSavedDisplay read = OpenedText(file);
  std::vector<std::string> tasks;
  std::string_view text = read.Text;
  code = read.Sheet;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('#')) {
      const std::string_view comment = TrimBlanks(line.substr(1));
      if (comment.starts_with(kSheetLabel))
        code = TrimBlanks(comment.substr(kSheetLabel.size()));
      continue;
    }
    if (IsBlankLine(line) || IsSkippedLine(line)) continue;
    tasks.emplace_back(line);
  }
  return tasks;
}

}  // namespace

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
  QPushButton* file = buttons->addButton(QStringLiteral("&Datei öffnen…"),
                                         QDialogButtonBox::ActionRole);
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
  std::vector<std::string> tasks;
  std::string code;
  if (!path.isEmpty()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error(QStringLiteral("Die Datei kann nicht geöffnet werden: %1")
                                   .arg(file.errorString())
                                   .toStdString());
    }
    const QByteArray data = file.readAll();
    tasks = SheetFileTasks(std::string_view(data.constData(), static_cast<size_t>(data.size())),
                           code);
    if (tasks.empty()) throw std::runtime_error("In dieser Datei stehen keine Aufgaben.");
  } else {
    const std::optional<TSheetCode> read = ReadSheetCode(typed.toStdString());
    if (!read) {
      throw std::runtime_error(
          QStringLiteral("„%1“ ist kein Code eines Arbeitsblatts. Ein Code sieht so aus: "
                         "2-12-4711 (Stufe, Anzahl der Aufgaben, Nummer).")
              .arg(typed.trimmed())
              .toStdString());
    }
    TSheetOptions options;
    options.Level = read->Level;
    options.Count = read->Count;
    options.Seed = read->Number;
    options.Key = false;
    for (const std::string& task : MakeSheet(options).Tasks)
      tasks.push_back(SchoolText(task));
    code = SheetCodeText(*read);
  }
  Session.SheetGiven(tasks);
  SheetCode = QString::fromStdString(code);
  PutSheetTasks(tasks);
}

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
    SetMark(cursor.block(), mark);
    newLine();
  };
  if (!cursor.block().text().isEmpty()) newLine();
  if (const QTextBlock before = cursor.block().previous(); before.isValid() && !before.text().isEmpty())
    newLine();
  int firstAnswer = -1;
  for (size_t i = 0; i < tasks.size(); ++i) {
    line(QStringLiteral("# %1.").arg(i + 1), TLineMark::None);
    line(QString::fromStdString(tasks[i]), TLineMark::Aufgabe);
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
