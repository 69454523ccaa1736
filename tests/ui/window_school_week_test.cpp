// The school week end to end, in the real window on a desktop: two neighbours each open
// their sheet by its code (Alt+B), work some of its tasks with Prüfen, Tipp and Rechenschritt
// and save with Strg+S; `kalvora-term grade` then grades both files in one run, each against
// the sheet its code names. The parts are tested on their own elsewhere; this suite tests
// that what the window writes is what the grading reads: the code, the task lines, the marks
// of the program's and the struck lines.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "ui/main_window.h"
#include "window_test_support.h"

using kalvora::TForm1;
using kalvora::testing::OpenMessageBox;
using kalvora::testing::Solution;
using kalvora::testing::Text;

namespace {

// Runs kalvora-term (KALVORA_TERM) with args; its standard output, "" when it failed.
QString Term(const QStringList& args) {
  QProcess term;
  term.start(qEnvironmentVariable("KALVORA_TERM"), args);
  if (!term.waitForFinished(60000) || term.exitStatus() != QProcess::NormalExit ||
      term.exitCode() != 0) {
    qWarning("kalvora-term %s: %s", qPrintable(args.join(QLatin1Char(' '))),
             term.readAllStandardError().constData());
    return {};
  }
  return QString::fromUtf8(term.readAllStandardOutput());
}

// The tasks of the sheet with that code, as `kalvora-term sheet --code` writes it as text.
std::vector<std::string> SheetTasks(const QString& code) {
  std::vector<std::string> tasks;
  const QString sheet = Term({QStringLiteral("sheet"), QStringLiteral("--code"), code,
                              QStringLiteral("--format"), QStringLiteral("text")});
  for (const QString& line : sheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.startsWith(QLatin1Char('#'))) tasks.push_back(line.trimmed().toStdString());
  return tasks;
}

// The field of a dialog that a key press went to.
struct TField {
  bool Answered = false;
  QString Name;           // its objectName
  bool LineEdit = false;  // a QLineEdit
};

// The next key press opens a dialog whose event loop runs until it closes, and the press
// returns only then: the dialog is answered from a timer in that loop, once it is shown and
// active, by typing into whatever has the focus there and pressing Return. field: which it
// was, so that the test sees the learner could type at once; not Answered when the dialog
// did not become active within a minute, and was rejected.
template <typename T>
void AnswerDialog(const QString& typed, TField* field,
                  QDeadlineTimer deadline = QDeadlineTimer(60000)) {
  QTimer::singleShot(20, [typed, field, deadline] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<T*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      if (deadline.hasExpired()) {
        dialog->reject();
        return;
      }
      QWidget* focused = QApplication::focusWidget();
      if (!dialog->isActiveWindow() || !focused) break;
      *field = {true, focused->objectName(), qobject_cast<QLineEdit*>(focused) != nullptr};
      QTest::keyClicks(focused, typed);
      QTest::keyClick(focused, Qt::Key_Return);
      return;
    }
    if (!deadline.hasExpired()) AnswerDialog<T>(typed, field, deadline);
  });
}

// How a pupil works a task of the sheet, the caret on the empty line below it.
enum class TWork {
  Untouched,
  Solved,        // the steps typed, then Prüfen
  HintThenOwn,   // a wrong line, Tipp three times (struck, the next line written), the rest typed
  LastWrong,     // the steps typed with the last one wrong
  FirstStep,     // only the first step typed
  Rechenschritt  // the task typed into the term field, Rechenschritt to the end
};

// A row of the grade, after the pupil, the sheet and the task, which the test knows.
struct TExpected {
  int Number;
  QString Status;
  int Help;
  QString WrongLine = {};  // empty for a row that is not wrong
  QString WrongText = {};
  QString Reason = {};
};

struct TPupil {
  QString Name;
  QString Code;
  std::vector<TWork> Work;  // per task of the sheet
  std::vector<TExpected> Rows;
};

// The last step's number, one off.
std::string Typo(const std::vector<std::string>& steps) {
  return std::to_string(std::stoi(steps.back()) + 1);
}

}  // namespace

class TWindowSchoolWeekTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;

  // Types into a field as a user would, one key per character (the school's signs too).
  static void Type(QWidget* widget, const std::string& text) {
    for (const QChar c : Text(text))
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  void TypeLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(form->mTerme, Qt::Key_Return);
      Type(form->mTerme, lines[i]);
    }
  }

  // Alt+P or Alt+T where the focus is; the box it opens is read and closed with Return.
  QMessageBox::Icon PressAndReadBox(Qt::Key key, QString* text = nullptr) {
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    [&] {
      QTRY_VERIFY(OpenMessageBox());
      QMessageBox* box = OpenMessageBox();
      icon = box->icon();
      if (text) *text = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      QTRY_VERIFY(!OpenMessageBox());
      QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    }();
    return icon;
  }

  // The caret to the empty line below task number (from 1), with the arrow keys.
  void GoToTask(size_t number, const std::string& task) {
    const QString heading = QStringLiteral("# %1.").arg(number);
    int line = 0;
    for (QTextBlock block = form->mTerme->document()->begin(); block.text() != heading;
         block = block.next(), ++line)
      QVERIFY(block.isValid());
    QTest::keyClick(form->mTerme, Qt::Key_Home, Qt::ControlModifier);
    for (int key = 0; key < 1000 && form->mTerme->textCursor().blockNumber() < line + 2; ++key)
      QTest::keyClick(form->mTerme, Qt::Key_Down);
    QCOMPARE(form->mTerme->textCursor().block().previous().text(), Text(task));
    QCOMPARE(form->mTerme->textCursor().block().text(), QString());
  }

  void Work(TWork work, const std::string& task) {
    const std::vector<std::string> steps = Solution(task);
    QVERIFY2(steps.size() >= 2, task.c_str());
    QString box;
    switch (work) {
      case TWork::Untouched:
        return;
      case TWork::Solved:
        TypeLines(steps);
        QCOMPARE(PressAndReadBox(Qt::Key_P, &box), QMessageBox::Information);
        QVERIFY2(box.startsWith(QStringLiteral("Alles richtig!")), qPrintable(box));
        return;
      case TWork::HintThenOwn: {
        TypeLines({Typo(steps)});
        for (int stage = 1; stage <= 3; ++stage)
          QCOMPARE(PressAndReadBox(Qt::Key_T), QMessageBox::Information);
        // Struck, and the first step written below it, the caret on a fresh line.
        const std::vector<std::string> lines = form->StepLines();
        const size_t at = static_cast<size_t>(form->mTerme->textCursor().blockNumber());
        QVERIFY(at >= 2 && at <= lines.size());
        QCOMPARE(lines[at - 1], steps[0]);
        QCOMPARE(form->StepRoles()[at - 1], kalvora::TLineRole::Shown);
        QCOMPARE(form->StepRoles()[at - 2], kalvora::TLineRole::Struck);
        TypeLines({steps.begin() + 1, steps.end()});
        QCOMPARE(PressAndReadBox(Qt::Key_P, &box), QMessageBox::Information);
        QVERIFY2(box.startsWith(QStringLiteral("Alles richtig!")), qPrintable(box));
        return;
      }
      case TWork::LastWrong: {
        std::vector<std::string> lines = steps;
        lines.back() = Typo(steps);
        TypeLines(lines);
        QCOMPARE(PressAndReadBox(Qt::Key_P), QMessageBox::Warning);
        return;
      }
      case TWork::FirstStep:
        TypeLines({steps[0]});
        return;
      case TWork::Rechenschritt: {
        form->eTerm->setFocus(Qt::OtherFocusReason);
        Type(form->eTerm, task);
        // An accelerator clicks its button animated: each click comes a moment later.
        for (int click = 0; click < 20 && form->Berechne->isEnabled(); ++click) {
          const size_t before = form->StepLines().size();
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
          QTRY_VERIFY(form->StepLines().size() > before || !form->Berechne->isEnabled());
        }
        QCOMPARE(form->StepLines().back(), steps.back());
        return;
      }
    }
  }

  // A pupil's round in a window of its own: the sheet by its code, the work, Strg+S to path.
  void WorkAndSave(const TPupil& pupil, const std::vector<std::string>& tasks,
                   const QString& path) {
    form = std::make_unique<TForm1>();
    form->Ask.File = [path](bool save) { return save ? path : QString(); };
    form->show();
    QVERIFY(kalvora::testing::WaitActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);

    TField code;
    AnswerDialog<QDialog>(pupil.Code, &code);
    QTest::keyClick(form->eTerm, Qt::Key_B, Qt::AltModifier);
    QVERIFY(code.Answered);
    QCOMPARE(code.Name, QStringLiteral("SheetCode"));
    std::vector<std::string> shown;
    for (size_t i = 0; i < tasks.size(); ++i) {
      if (i > 0) shown.emplace_back();
      shown.push_back("# " + std::to_string(i + 1) + ".");
      shown.push_back(tasks[i]);
    }
    QTRY_COMPARE(form->StepLines(), shown);
    // Back in the window, once the window manager has made it active again.
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);

    for (size_t i = 0; i < tasks.size(); ++i) {
      GoToTask(i + 1, tasks[i]);
      if (QTest::currentTestFailed()) return;
      Work(pupil.Work[i], tasks[i]);
      if (QTest::currentTestFailed()) return;
    }

    // The README's picture of a sheet worked in the window, when KALVORA_SCREENSHOT names
    // the file to write.
    const QString picture = qEnvironmentVariable("KALVORA_SCREENSHOT");
    if (!picture.isEmpty() && pupil.Name == QStringLiteral("Ana")) {
      // From the second task's heading: the struck line and Tipp's line below it.
      // (The display scrolls by lines.)
      const QTextCursor heading = form->mTerme->document()->find(QStringLiteral("# 2."));
      form->mTerme->verticalScrollBar()->setValue(heading.blockNumber());
      QVERIFY(form->grab().save(picture, "PNG"));
    }

    TField name;
    AnswerDialog<QInputDialog>(pupil.Name, &name);
    QTest::keyClick(form->mTerme, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(name.Answered && name.LineEdit);
    QVERIFY(QFile::exists(path));
    form.reset();
  }

 private slots:
  void cleanup() {
    while (QMessageBox* box = OpenMessageBox()) {
      box->close();
      QCoreApplication::processEvents();
    }
    form.reset();
  }

  void neighboursGradedEachAgainstTheirSheet() {
    if (qEnvironmentVariableIsEmpty("KALVORA_TERM")) QSKIP("KALVORA_TERM names no kalvora-term");
    using enum TWork;
    const std::vector<TPupil> pupils{
        {QStringLiteral("Ana"),
         QStringLiteral("1-3-4711"),
         {Solved, HintThenOwn, Untouched},
         // The struck line is none of hers; the rest of the task after Tipp's line is. The
         // untouched task's line is in the file, marked as the program's: not begun, missing.
         {{1, QStringLiteral("right"), 0},
          {2, QStringLiteral("right"), 1},
          {3, QStringLiteral("missing"), 0}}},
        {QStringLiteral("Ben"),
         QStringLiteral("2-3-815"),
         {LastWrong, FirstStep, Rechenschritt},
         // A code makes the same sheet every time: 9·5:(77-6-62) takes three steps to 5, so
         // the mistyped 6 is the block's fourth line; Rechenschritt writes the third task as
         // it stood, then its four steps.
         {{1, QStringLiteral("wrong"), 0, QStringLiteral("4"), QStringLiteral("6"),
           QStringLiteral("value")},
          {2, QStringLiteral("unfinished"), 0},
          {3, QStringLiteral("shown"), 5}}},
    };

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList files;
    std::vector<std::vector<std::string>> sheets;
    for (const TPupil& pupil : pupils) {
      sheets.push_back(SheetTasks(pupil.Code));
      QCOMPARE(sheets.back().size(), pupil.Work.size());
      files << folder.filePath(pupil.Name + QStringLiteral(".txt"));
      WorkAndSave(pupil, sheets.back(), files.back());
      if (QTest::currentTestFailed()) return;
    }

    const QString csv = Term(QStringList{QStringLiteral("grade")} + files);
    QStringList lines = csv.split(QLatin1Char('\n'));
    QVERIFY2(lines.size() > 1 && lines.takeLast().isEmpty(), qPrintable(csv));
    QCOMPARE(lines.takeFirst(),
             QStringLiteral("pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,"
                            "detail"));
    qsizetype at = 0;
    for (size_t p = 0; p < pupils.size(); ++p) {
      const TPupil& pupil = pupils[p];
      for (const TExpected& want : pupil.Rows) {
        QVERIFY2(at < lines.size(), qPrintable(csv));
        const QStringList row = lines[at++].split(QLatin1Char(','));
        QVERIFY2(row.size() == 10, qPrintable(csv));
        const std::string& task = sheets[p][static_cast<size_t>(want.Number - 1)];
        const QString where = pupil.Name + QStringLiteral(" %1: ").arg(want.Number) + csv;
        QCOMPARE(row[0], pupil.Name);
        QCOMPARE(row[1], pupil.Code);
        QCOMPARE(row[2].toInt(), want.Number);
        QCOMPARE(row[3], Text(task));
        QVERIFY2(row[4] == want.Status, qPrintable(where));
        QVERIFY2(row[5] == QString::number(want.Help), qPrintable(where));
        QVERIFY2(row.mid(6, 3) == (QStringList{want.WrongLine, want.WrongText, want.Reason}),
                 qPrintable(where));
      }
    }
    QCOMPARE(at, lines.size());
  }
};

QTEST_MAIN(TWindowSchoolWeekTest)
#include "window_school_week_test.moc"
