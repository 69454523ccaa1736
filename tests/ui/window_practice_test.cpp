// Practising in the real window: "&Aufgabe" puts a task into the term field and opens a block
// for it in the step display; "&Prüfen" checks the block that holds the caret, selects the
// first wrong line and says why in a message box; "&Tipp" helps with the next step in three
// stages. The check, the hint and the task generator are tested through their Qt-free
// routines; this suite tests that the window hands them the right block, shows their answers
// faithfully and keeps the level as the learner goes.
#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "practice/hint.h"
#include "practice/tasks.h"
#include "school_notation_cases.h"
#include "step/plain_window.h"
#include "teacher/sheet.h"
#include "ui/main_window.h"
#include "ui/progress_view.h"
#include "window_test_support.h"
#include "worked_blocks.h"

using kalvora::TForm1;
using kalvora::TTaskGenerator;
using kalvora::testing::OpenMessageBox;
using kalvora::testing::Solution;
using kalvora::testing::Text;

namespace {

const QString kAllRight = QStringLiteral("Alles richtig! Ergebnis: ");

// A message box as the learner saw it.
struct TBox {
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QString Title;
};

}  // namespace

class TWindowPracticeTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;

  // Types into a field as a user would, one key per character.
  static void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  // Types lines into the step display where its caret is, Enter between them.
  void TypeLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(form->mTerme, Qt::Key_Return);
      Type(form->mTerme, Text(lines[i]));
    }
  }

  void PutCaret(int position) {
    QTextCursor cursor(form->mTerme->document());
    cursor.setPosition(position);
    form->mTerme->setTextCursor(cursor);
  }

  // Alt+P where the focus is, or a click on "&Prüfen"; the box it opens is read and closed
  // with Enter, after which the step display has the focus.
  void Check(TBox& box, bool click = false) {
    if (click) {
      QTest::mouseClick(form->bPruefen, Qt::LeftButton);
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    }
    ReadBox(box);
  }

  // Alt+T where the focus is, its box read as Check reads Prüfen's.
  void Hint(TBox& box) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    ReadBox(box);
  }

  void ReadBox(TBox& box) {
    QTRY_VERIFY(OpenMessageBox());
    QMessageBox* shown = OpenMessageBox();
    box = {shown->text(), shown->icon(), shown->windowTitle()};
    QCOMPARE(QApplication::activeModalWidget(), shown);
    QTest::keyClick(shown, Qt::Key_Return);
    QTRY_VERIFY(!OpenMessageBox());
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
  }

  // Alt+A, then the program's own steps typed below the task, then Alt+P: a finished block.
  // text: the box's text.
  void SolveNextTask(TTaskGenerator& twin, int level, QString* text = nullptr) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    const std::string task = twin.Next(level);
    // An accelerator clicks its button animated: the click comes a moment later.
    QTRY_COMPARE(form->eTerm->text(), Text(task));
    TypeLines(Solution(task));
    TBox box;
    Check(box);
    if (text) *text = box.Text;
    QVERIFY2(box.Text.startsWith(kAllRight), qPrintable(box.Text));
  }

  // Where the line that starts at position is on the screen.
  QRect LineOnScreen(int position) const {
    QTextCursor cursor(form->mTerme->document());
    cursor.setPosition(position);
    const QRect rect = form->mTerme->cursorRect(cursor);
    return {form->mTerme->viewport()->mapToGlobal(QPoint(0, rect.top())),
            QSize(form->mTerme->viewport()->width(), rect.height())};
  }

  QString Selected() const { return form->mTerme->textCursor().selectedText(); }

  // Real keys on the X server, through xdotool.
  static bool XdoTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    bool done = tool.waitForStarted(5000);
    while (done && tool.state() != QProcess::NotRunning) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      tool.waitForFinished(10);
    }
    return done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  }
  static bool XKeys(const QString& keys) { return XdoTool({QStringLiteral("key"), keys}); }
  static bool XType(const std::string& text) {
    return XdoTool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Text(text)});
  }

  // The box is read from the window (Ctrl+C copies a message box's text on Windows only) and
  // closed with a real Return.
  void ReadRealBox(const QString& message, QMessageBox::Icon icon) {
    QTRY_VERIFY(OpenMessageBox());
    QMessageBox* box = OpenMessageBox();
    QTRY_VERIFY(box->isActiveWindow());
    QCOMPARE(box->windowTitle(), QStringLiteral("Kalvora"));
    QCOMPARE(box->text(), message);
    QCOMPARE(box->icon(), icon);
    QVERIFY(XKeys(QStringLiteral("Return")));
    QTRY_VERIFY(!OpenMessageBox());
    QTRY_VERIFY(form->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
  }

 private slots:
  void init() {
    form = std::make_unique<TForm1>();
    form->PrintHandler = [](const std::vector<std::string>&, const std::function<void()>&) {};
    form->show();
    QVERIFY(kalvora::testing::WaitActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
  }

  void cleanup() {
    while (QMessageBox* box = OpenMessageBox()) {
      box->close();
      QCoreApplication::processEvents();
    }
    form.reset();
  }

  void practiceButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("hint");
    QTest::newRow("bAufgabe") << "bAufgabe" << QRect(8, 8, 81, 22) << "&Aufgabe"
                              << "Aufgabe"
                              << "Neue Übungsaufgabe";
    QTest::newRow("bPruefen") << "bPruefen" << QRect(8, 32, 81, 22) << "&Prüfen"
                              << "Prüfen"
                              << "Eigene Rechenschritte prüfen";
    QTest::newRow("bTipp") << "bTipp" << QRect(8, 56, 81, 22) << "&Tipp"
                           << "Tipp"
                           << "Hilfe zum nächsten Schritt";
  }

  void practiceButtons() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    QFETCH(QString, hint);
    auto* button = form->findChild<QToolButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->parentWidget(), form->Panel3);
    QCOMPARE(button->geometry(), geometry);
    // In the free part of the panel: clear of its bevel and of the picture below.
    QVERIFY(form->Panel3->rect().adjusted(2, 2, -2, -2).contains(geometry));
    QVERIFY(!geometry.intersects(form->Image1->geometry()));
    QVERIFY(!geometry.intersects(form->lStufe->geometry()));
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), hint);
    QVERIFY(button->autoRaise());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // The window's own font, as on Panel2's buttons, not the panel's symbol font.
    const QFontInfo font(button->font()), window(form->font()), step(form->Berechne->font());
    QCOMPARE(font.family(), window.family());
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(font.family(), step.family());
    QCOMPARE(font.bold(), false);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    QCOMPARE(iface->text(QAccessible::Description), hint);
  }

  void buttonsNeverTakeTheFocus() {
    form->eTerm->setText(QStringLiteral("2*3"));
    QTest::mouseClick(form->bPruefen, Qt::LeftButton);
    QTRY_VERIFY(OpenMessageBox());
    OpenMessageBox()->close();
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    QTest::mouseClick(form->bAufgabe, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    // Tab still runs between the two fields only.
    QTest::keyClick(form->mTerme, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
    QTest::keyClick(form->eTerm, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
  }

  void accelerators_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("from the term field") << "eTerm";
    QTest::newRow("from the step display") << "mTerme";
  }

  void accelerators() {
    QFETCH(QString, focus);
    auto* field = form->findChild<QWidget*>(focus);
    form->eTerm->setText(QStringLiteral("7*8"));
    field->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // Alt+P on an empty display: a hint on how to check, and no letter typed anywhere.
    TBox box;
    Check(box);
    QVERIFY2(box.Text.startsWith(QStringLiteral("Hier gibt es nichts zu prüfen.")),
             qPrintable(box.Text));
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(form->eTerm->text(), QStringLiteral("7*8"));
    QVERIFY(form->mTerme->toPlainText().isEmpty());

    field->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    form->TaskGenerator = TTaskGenerator(5);
    QTest::keyClick(field, Qt::Key_A, Qt::AltModifier);
    const QString task = Text(TTaskGenerator(5).Next(1));
    QTRY_COMPARE(form->eTerm->text(), task);
    QCOMPARE(form->StepLines(), std::vector<std::string>{task.toStdString()});
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
  }

  void taskOpensABlock_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("before");  // the display's lines before the task
    QTest::newRow("empty display") << "" << QStringList{};
    QTest::newRow("after a step") << "5\n" << QStringList{"5", ""};
    QTest::newRow("typed without a line break") << "notiz" << QStringList{"notiz", ""};
    QTest::newRow("ending in an empty line") << "notiz\n\n" << QStringList{"notiz", ""};
    QTest::newRow("ending in a line of blanks") << "notiz\n  " << QStringList{"notiz", "  "};
  }

  void taskOpensABlock() {
    QFETCH(QString, display);
    QFETCH(QStringList, before);
    // The step button disabled by a finished term, the caret at the display's start.
    form->eTerm->setText(QStringLiteral("5"));
    form->Berechne->click();
    QVERIFY(!form->Berechne->isEnabled());
    form->mTerme->setPlainText(display);
    PutCaret(0);
    form->eTerm->setFocus(Qt::OtherFocusReason);
    form->Berechne->setEnabled(false);

    form->TaskGenerator = TTaskGenerator(11);
    QTest::mouseClick(form->bAufgabe, Qt::LeftButton);
    const std::string task = TTaskGenerator(11).Next(1);
    QCOMPARE(form->eTerm->text(), Text(task));
    QStringList lines = before;
    lines << Text(task);
    std::vector<std::string> want;
    for (const QString& line : lines)
      want.push_back(line.toStdString());
    QCOMPARE(form->StepLines(), want);
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    QVERIFY(form->Berechne->isEnabled());
    // The caret waits on a fresh line below the task.
    Type(form->mTerme, QStringLiteral("x"));
    want.push_back("x");
    QCOMPARE(form->StepLines(), want);

    // "&Rechenschritt" still shows the program's own first step.
    form->Berechne->click();
    QCOMPARE(form->eTerm->text(), Text(Solution(task).front()));
  }

  void workedBlocks_data() {
    QTest::addColumn<int>("row");
    const auto& blocks = kalvora::testing::WorkedBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
      QByteArray name = QByteArray::number(static_cast<int>(i + 1)) + ":";
      for (const kalvora::testing::TWorkedLine& line : blocks[i].Lines)
        name += " «" + QByteArray::fromStdString(line.Text) + "»";
      QTest::newRow(name.constData()) << static_cast<int>(i);
    }
  }

  void workedBlocks() {
    // The block typed below a finished one; checked with Alt+P with the caret at the end of
    // its last line, then with a click on a fresh empty line below it: both times the same
    // block and verdict.
    QFETCH(int, row);
    const kalvora::testing::TWorkedBlock& block =
        kalvora::testing::WorkedBlocks()[static_cast<size_t>(row)];
    std::vector<std::string> lines{"1+1", "2", ""};
    for (const kalvora::testing::TWorkedLine& line : block.Lines)
      lines.push_back(line.Text);
    form->mTerme->setFocus(Qt::OtherFocusReason);
    TypeLines(lines);
    QCOMPARE(form->StepLines(), lines);

    int wrong = -1;
    for (size_t i = 0; i < block.Lines.size() && wrong < 0; ++i)
      if (block.Lines[i].Kind == kalvora::TLineKind::Wrong) wrong = static_cast<int>(i) + 3;

    for (const bool freshLine : {false, true}) {
      if (freshLine) {
        QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->mTerme, Qt::Key_Return);
      }
      const int caret = form->mTerme->textCursor().position();
      TBox box;
      Check(box, freshLine);
      QCOMPARE(box.Text, Text(block.Summary));
      QCOMPARE(box.Title, QStringLiteral("Kalvora"));
      QCOMPARE(box.Icon, wrong >= 0 ? QMessageBox::Warning : QMessageBox::Information);
      // No line changed; the first wrong line is selected, else the caret stays.
      QCOMPARE(form->StepLines(), lines);
      const QTextCursor cursor = form->mTerme->textCursor();
      if (wrong >= 0) {
        QCOMPARE(Selected(), Text(lines[static_cast<size_t>(wrong)]));
        QCOMPARE(cursor.selectionStart(),
                 form->mTerme->document()->findBlockByNumber(wrong).position());
      } else {
        QVERIFY(!cursor.hasSelection());
        QCOMPARE(cursor.position(), caret);
      }
    }
  }

  void schoolNotation_data() {
    QTest::addColumn<int>("row");
    const auto& cases = kalvora::testing::NotationCases();
    for (size_t i = 0; i < cases.size(); ++i)
      QTest::newRow(cases[i].Name.c_str()) << static_cast<int>(i);
  }

  void schoolNotation() {
    // The drift cases typed into the step display and checked with the caret on the last
    // line: its block is right, whatever comment, heading or tab line stands above it.
    QFETCH(int, row);
    const kalvora::testing::TNotationCase& c =
        kalvora::testing::NotationCases()[static_cast<size_t>(row)];
    form->mTerme->setFocus(Qt::OtherFocusReason);
    TypeLines(c.Lines);
    QCOMPARE(form->StepLines(), c.Lines);
    TBox box;
    Check(box);
    QVERIFY2(box.Text.startsWith(kAllRight + Text(c.Results.back()) + " "), qPrintable(box.Text));
    QCOMPARE(box.Icon, QMessageBox::Information);
    // Each earlier block too, with the caret on its first line.
    size_t block = 0;
    bool start = true;
    for (size_t i = 0; i + 1 < c.Lines.size() && block + 1 < c.Results.size(); ++i) {
      const std::string& line = c.Lines[i];
      if (line.find_first_not_of(" \t") == std::string::npos) {
        start = true;
        continue;
      }
      if (!start || line.find('#') != std::string::npos || line.back() == ':') continue;
      start = false;
      PutCaret(form->mTerme->document()->findBlockByNumber(static_cast<int>(i)).position());
      Check(box);
      QVERIFY2(box.Text.startsWith(kAllRight + Text(c.Results[block]) + " "), qPrintable(box.Text));
      ++block;
    }
  }

  void termFieldReadsSchoolSigns() {
    // A task from a sheet typed into the term field steps as in the compiler's signs; the
    // display's first line keeps the signs as typed.
    for (const kalvora::testing::TTermFieldCase& c : kalvora::testing::TermFieldCases()) {
      form->mTerme->clear();
      form->eTerm->clear();
      form->eTerm->setFocus(Qt::OtherFocusReason);
      Type(form->eTerm, Text(c.Typed));
      for (int click = 0; click < 10 && form->Berechne->isEnabled(); ++click) {
        QTest::mouseClick(form->Berechne, Qt::LeftButton);
        while (QMessageBox* shown = OpenMessageBox()) {
          shown->close();
          QCoreApplication::processEvents();
        }
      }
      QCOMPARE(form->StepLines(), c.Lines);
    }
  }

  void blockWithTheCaret_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("atEnd");  // the caret at the line's end, else at its start
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("selected");  // the line selected, -1 for none
    const QString a = QStringLiteral("4*5 ergibt nicht 25. Rechne noch einmal nach.");
    const QString b = QStringLiteral("Alles richtig! Ergebnis: 3 (in einem Schritt)");
    const QString c = QStringLiteral("3+4 ist noch nicht an der Reihe: von links nach rechts.");
    QTest::newRow("a block's first line") << 0 << false << a << 1;
    QTest::newRow("a block's last line") << 1 << true << a << 1;
    QTest::newRow("the empty line below a block") << 2 << false << a << 1;
    QTest::newRow("the next block") << 3 << false << b << -1;
    QTest::newRow("its end") << 4 << true << b << -1;
    QTest::newRow("the first of two empty lines") << 5 << false << b << -1;
    QTest::newRow("a line of blanks below it") << 6 << true << b << -1;
    QTest::newRow("the last block") << 7 << true << c << 8;
    QTest::newRow("the fresh line at the end") << 9 << false << c << 8;
  }

  void blockWithTheCaret() {
    QFETCH(int, line);
    QFETCH(bool, atEnd);
    QFETCH(QString, message);
    QFETCH(int, selected);
    const QString text = QStringLiteral("2*3+4*5\n6+25\n\n1+2\n3\n\n   \n2+3+4\n2+8\n");
    form->mTerme->setPlainText(text);
    const QTextBlock block = form->mTerme->document()->findBlockByNumber(line);
    PutCaret(block.position() + (atEnd ? block.length() - 1 : 0));
    form->mTerme->setFocus(Qt::OtherFocusReason);
    const int caret = form->mTerme->textCursor().position();

    TBox box;
    Check(box);
    QCOMPARE(box.Text, message);
    QCOMPARE(form->mTerme->toPlainText(), text);
    if (selected >= 0) {
      QCOMPARE(Selected(), form->mTerme->document()->findBlockByNumber(selected).text());
    } else {
      QVERIFY(!form->mTerme->textCursor().hasSelection());
      QCOMPARE(form->mTerme->textCursor().position(), caret);
    }
  }

  void linesBrokenWithShiftEnter() {
    // A line break typed with Shift+Enter stays inside the paragraph and still ends a line,
    // for the block the caret is in as for the line selected.
    const auto lineBreak = [this] {
      QTest::keyClick(form->mTerme, Qt::Key_Return, Qt::ShiftModifier);
    };
    form->mTerme->setFocus(Qt::OtherFocusReason);
    Type(form->mTerme, QStringLiteral("1+1"));
    lineBreak();
    Type(form->mTerme, QStringLiteral("2"));
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    Type(form->mTerme, QStringLiteral("2*3+4*5"));
    lineBreak();
    Type(form->mTerme, QStringLiteral("6+25"));
    lineBreak();
    Type(form->mTerme, QStringLiteral("31"));
    QCOMPARE(form->mTerme->document()->blockCount(), 3);
    QCOMPARE(form->StepLines(),
             (std::vector<std::string>{"1+1", "2", "", "2*3+4*5", "6+25", "31"}));

    TBox box;
    Check(box);
    QCOMPARE(box.Text, QStringLiteral("4*5 ergibt nicht 25. Rechne noch einmal nach."));
    QCOMPARE(Selected(), QStringLiteral("6+25"));

    // The caret at the start of the last paragraph: its lines come after the first one's two.
    PutCaret(form->mTerme->document()->lastBlock().position());
    Check(box);
    QCOMPARE(box.Text, QStringLiteral("4*5 ergibt nicht 25. Rechne noch einmal nach."));

    // The caret inside the first paragraph's second line: the block above the empty line.
    PutCaret(5);
    Check(box);
    QCOMPARE(box.Text, QStringLiteral("Alles richtig! Ergebnis: 2 (in einem Schritt)"));
  }

  void levelRule() {
    // Up one after two finished blocks in a row whose tasks "&Aufgabe" made at the current
    // level, down one after two wrong ones in a row. A twin of the window's generator, seeded
    // alike, tells which level each task was made at.
    form->TaskGenerator = TTaskGenerator(2024);
    TTaskGenerator twin(2024);
    form->mTerme->setFocus(Qt::OtherFocusReason);
    QCOMPARE(form->PracticeLevel(), 1);

    QCOMPARE(form->lStufe->text(), QStringLiteral("Stufe 1"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form->lStufe)->text(QAccessible::Name),
             QStringLiteral("Stufe 1"));
    QString said;
    SolveNextTask(twin, 1, &said);
    QVERIFY2(!said.contains(QStringLiteral("Stufe")), qPrintable(said));
    QCOMPARE(form->PracticeLevel(), 1);
    // The same block checked again is not a second one.
    TBox box;
    Check(box);
    QVERIFY(box.Text.startsWith(kAllRight));
    QCOMPARE(form->PracticeLevel(), 1);
    // Nor is a finished task of the learner's own.
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    TypeLines({"1+1", "2"});
    Check(box);
    QVERIFY(box.Text.startsWith(kAllRight));
    QCOMPARE(form->PracticeLevel(), 1);

    SolveNextTask(twin, 1, &said);
    QVERIFY2(said.endsWith(QStringLiteral(" Weiter mit Stufe 2.")), qPrintable(said));
    QCOMPARE(form->PracticeLevel(), 2);
    // The label below the picture says it, to the eye and to a screen reader.
    QCOMPARE(form->lStufe->text(), QStringLiteral("Stufe 2"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form->lStufe)->text(QAccessible::Name),
             QStringLiteral("Stufe 2"));
    QCOMPARE(form->lStufe->parentWidget(), form->Panel3);
    QVERIFY(form->lStufe->isVisible());
    QVERIFY(form->lStufe->geometry().top() > form->Image1->geometry().bottom());
    QVERIFY(form->Panel3->rect().adjusted(2, 2, -2, -2).contains(form->lStufe->geometry()));

    // Wrong lines at level 2: the task written again unchanged. One wrong task keeps the
    // level, the second in a row goes down.
    for (int wrong = 0; wrong < 2; ++wrong) {
      if (wrong > 0) QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(form->mTerme, Qt::Key_A, Qt::AltModifier);
      const std::string task = twin.Next(2);
      QTRY_COMPARE(form->eTerm->text(), Text(task));
      TypeLines({task});
      Check(box);
      QCOMPARE(box.Icon, QMessageBox::Warning);
      if (wrong == 0) {
        QVERIFY2(!box.Text.contains(QStringLiteral("Weiter mit")), qPrintable(box.Text));
        QCOMPARE(form->PracticeLevel(), 2);
      }
    }
    QVERIFY2(box.Text.endsWith(QStringLiteral(" Weiter mit Stufe 1.")), qPrintable(box.Text));
    QCOMPARE(form->PracticeLevel(), 1);
    QCOMPARE(form->lStufe->text(), QStringLiteral("Stufe 1"));
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form->mTerme, Qt::Key_A, Qt::AltModifier);
    const QString easier = Text(twin.Next(1));
    QTRY_COMPARE(form->eTerm->text(), easier);
  }

  void linesRememberWhoWroteThem() {
    using kalvora::TLineRole;
    form->TaskGenerator = TTaskGenerator(7);
    const QString task = Text(TTaskGenerator(7).Next(1));
    QTest::mouseClick(form->bAufgabe, Qt::LeftButton);
    QCOMPARE(form->StepRoles(), std::vector<TLineRole>{TLineRole::Task});
    // The program's step writes the term as it stood: the program's line, however it reads.
    form->Berechne->click();
    Type(form->mTerme, QStringLiteral("12"));
    QCOMPARE(form->StepLines(),
             (std::vector<std::string>{task.toStdString(), task.toStdString(), "12"}));
    QCOMPARE(form->StepRoles(),
             (std::vector<TLineRole>{TLineRole::Task, TLineRole::Shown, TLineRole::Pupil}));

    // A task line the learner changes is the learner's, and the task's again once its text
    // is back.
    const int end = form->mTerme->document()->firstBlock().length() - 1;
    PutCaret(end);
    Type(form->mTerme, QStringLiteral("+1"));
    QCOMPARE(form->StepRoles().front(), TLineRole::Pupil);
    QTest::keyClick(form->mTerme, Qt::Key_Backspace);
    QTest::keyClick(form->mTerme, Qt::Key_Backspace);
    QCOMPARE(form->StepRoles().front(), TLineRole::Task);

    // The same text typed by the learner is the learner's.
    form->mTerme->clear();
    Type(form->mTerme, task);
    QCOMPARE(form->StepRoles(), std::vector<TLineRole>{TLineRole::Pupil});
  }

  void boxLeavesTheLinesInView_data() {
    QTest::addColumn<int>("above");  // finished blocks above the checked one
    QTest::newRow("at the top") << 0;
    QTest::newRow("in the middle") << 2;
    QTest::newRow("at the bottom") << 12;
  }

  void boxLeavesTheLinesInView() {
    // The box says what is wrong with the selected line; it must leave that line, and the
    // block's task, in view.
    QFETCH(int, above);
    QString text;
    for (int i = 0; i < above; ++i)
      text += QStringLiteral("1+1\n2\n\n");
    text += QStringLiteral("2*3+4*5\n6+20\n6+25\n31\n");
    form->mTerme->setPlainText(text);
    form->mTerme->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(OpenMessageBox());
    QMessageBox* box = OpenMessageBox();
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(Selected(), QStringLiteral("6+25"));
    const QTextDocument* document = form->mTerme->document();
    // Read where the lines stand once the display has scrolled and the box has moved.
    QRect wrong;
    QRect task;
    QRect view;
    const auto placed = [&] {
      wrong = LineOnScreen(document->findBlockByNumber(3 * above + 2).position());
      task = LineOnScreen(document->findBlockByNumber(3 * above).position());
      view = QRect(form->mTerme->viewport()->mapToGlobal(QPoint(0, 0)),
                   form->mTerme->viewport()->size());
      return view.contains(wrong) && !box->frameGeometry().intersects(wrong);
    };
    // The selected line is in view, clear of the box.
    QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("box %1,%2 %3x%4, line at %5")
                                          .arg(box->frameGeometry().x())
                                          .arg(box->frameGeometry().y())
                                          .arg(box->frameGeometry().width())
                                          .arg(box->frameGeometry().height())
                                          .arg(wrong.y())));
    if (view.intersects(task)) QVERIFY(!box->frameGeometry().intersects(task));
    QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
  }

  void hintStages() {
    // Alt+T three times after a wrong line: what comes next and why, its value, and at the
    // last stage the wrong line struck through and the next line written below it as the
    // program's, in its own colour; the learner's text is kept as it was typed.
    using kalvora::TLineRole;
    form->mTerme->setFocus(Qt::OtherFocusReason);
    TypeLines({"6+7*9+10", "13*9+10"});
    const auto expected = [this](int stage) {
      return Text(
          kalvora::HintAt(form->StepLines(), form->StepRoles(), 1, stage, "x", "y").Message);
    };
    TBox box;
    const QString first = expected(1);
    Hint(box);
    QCOMPARE(box.Text, first);
    QVERIFY2(box.Text.contains(QStringLiteral("7*9")), qPrintable(box.Text));
    QVERIFY2(box.Text.contains(QStringLiteral("Punkt vor Strich")), qPrintable(box.Text));
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(form->mTerme->extraSelections().size(), 1);
    QCOMPARE(form->mTerme->extraSelections()[0].cursor.selectedText(), QStringLiteral("7*9"));
    QCOMPARE(Selected(), QString());

    const QString second = expected(2);
    Hint(box);
    QCOMPARE(box.Text, second);
    QVERIFY2(box.Text.contains(QStringLiteral("7*9 = 63")), qPrintable(box.Text));
    QVERIFY(form->mTerme->extraSelections().isEmpty());
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"6+7*9+10", "13*9+10"}));

    const QString third = expected(3);
    Hint(box);
    QCOMPARE(box.Text, third);
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"6+7*9+10", "13*9+10", "6+63+10"}));
    QCOMPARE(form->StepRoles(),
             (std::vector<TLineRole>{TLineRole::Pupil, TLineRole::Struck, TLineRole::Shown}));
    QCOMPARE(form->mTerme->textCursor().blockNumber(), 3);
    const QTextDocument* document = form->mTerme->document();
    const auto drawn = [document](int number) {
      const QTextBlock block = document->findBlockByNumber(number);
      QTextCharFormat format = block.begin().fragment().charFormat();
      for (const QTextLayout::FormatRange& range : block.layout()->formats())
        format.merge(range.format);
      return format;
    };
    QVERIFY(drawn(1).fontStrikeOut());
    QVERIFY(!drawn(0).fontStrikeOut() && !drawn(2).fontStrikeOut());
    QVERIFY(drawn(2).foreground().color() != drawn(0).foreground().color());
    QCOMPARE(drawn(2).font(), drawn(0).font());
    // Prüfen there judges the block with the program's line and skips the struck one:
    // nothing blamed.
    Check(box);
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(Selected(), QString());
    const kalvora::TBlockCheck check =
        kalvora::CheckBlockAt(form->StepLines(), form->StepRoles(), 3, "x", "y");
    QCOMPARE(check.Verdicts.size(), size_t{3});
    QVERIFY(check.Verdicts[1].Kind == kalvora::TLineKind::Blank);
    QVERIFY(check.Verdicts[2].Kind == kalvora::TLineKind::Shown);
    QVERIFY(!check.FirstWrong);
    // Going on below the program's line: judged against it, not against the struck line.
    QTest::keyClicks(form->mTerme, QStringLiteral("70+10"));
    Check(box);
    QCOMPARE(box.Icon, QMessageBox::Warning);
    QCOMPARE(Selected(), QStringLiteral("70+10"));
    QVERIFY2(box.Text.contains(QStringLiteral("6+63")), qPrintable(box.Text));
    QTest::keyClick(form->mTerme, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"6+7*9+10", "13*9+10", "6+63+10"}));
    // Ctrl+Z takes the whole press back: the written line and the strike.
    QTest::keyClick(form->mTerme, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"6+7*9+10", "13*9+10"}));
    QCOMPARE(form->StepRoles(), (std::vector<TLineRole>{TLineRole::Pupil, TLineRole::Pupil}));
    QVERIFY(!drawn(1).fontStrikeOut());
  }

  void struckLinesStayTheirsUntilTyped() {
    // What is typed into or after a struck line is the pupil's, never struck; a line typed
    // into is judged again.
    using kalvora::TLineRole;
    form->mTerme->setFocus(Qt::OtherFocusReason);
    TypeLines({"2+3*4", "5*4"});
    TBox box;
    for (int press = 0; press < 3; ++press)
      Hint(box);
    QCOMPARE(form->StepRoles(),
             (std::vector<TLineRole>{TLineRole::Pupil, TLineRole::Struck, TLineRole::Shown}));
    QTextCursor cursor = form->mTerme->textCursor();
    cursor.setPosition(form->mTerme->document()->findBlockByNumber(1).position() + 3);
    form->mTerme->setTextCursor(cursor);
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    QTest::keyClicks(form->mTerme, QStringLiteral("9"));
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"2+3*4", "5*4", "9", "2+12"}));
    QCOMPARE(form->StepRoles(), (std::vector<TLineRole>{TLineRole::Pupil, TLineRole::Struck,
                                                        TLineRole::Pupil, TLineRole::Shown}));
    QVERIFY(!form->mTerme->document()
                 ->findBlockByNumber(2)
                 .begin()
                 .fragment()
                 .charFormat()
                 .fontStrikeOut());
  }

  void hintMarks_data() {
    QTest::addColumn<QString>("display");  // a right line, then a wrong one
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("one operation") << "6+7*9+10\n1" << QStringList{"7*9"};
    QTest::newRow("two") << "2*3+4*5\n6+25" << QStringList{"2*3", "4*5"};
    QTest::newRow("blanks and a middle dot") << "6 + 7·9 + 10\n1" << QStringList{"7·9"};
    QTest::newRow("umlauts before the line") << "Übung: öfter\n\n6+7*9+10\n1" << QStringList{"7*9"};
  }

  void hintMarks() {
    // The marks count bytes of the UTF-8 line; the display's characters are marked.
    QFETCH(QString, display);
    QFETCH(QStringList, marked);
    form->mTerme->setPlainText(display);
    form->mTerme->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    TBox box;
    Hint(box);
    QStringList shown;
    for (const QTextEdit::ExtraSelection& mark : form->mTerme->extraSelections()) {
      shown << mark.cursor.selectedText();
      QVERIFY(mark.format.hasProperty(QTextFormat::BackgroundBrush));
    }
    QCOMPARE(shown, marked);
  }

  void hintMarksGo_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stay");
    QTest::newRow("another line edited") << "edit below" << true;
    QTest::newRow("the marked line edited") << "edit" << false;
    QTest::newRow("a check") << "check" << false;
  }

  void hintMarksGo() {
    QFETCH(QString, how);
    QFETCH(bool, stay);
    form->mTerme->setPlainText(QStringLiteral("2*3+4*5\n6+25"));
    form->mTerme->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    TBox box;
    Hint(box);
    QCOMPARE(form->mTerme->extraSelections().size(), 2);
    if (how == QLatin1String("check")) {
      Check(box);
    } else {
      PutCaret(how == QLatin1String("edit") ? 3 : form->mTerme->document()->characterCount() - 1);
      Type(form->mTerme, QStringLiteral("0"));
    }
    QCOMPARE(form->mTerme->extraSelections().size(), stay ? 2 : 0);
  }

  void sheetWorkedSavedAndOpened() {
    // Alt+B with a code: the sheet's tasks, each under its heading, as tasks; a task worked
    // with Tipp's last stage moves no level; Strg+S marks who wrote each line and names the
    // sheet; Öffnen reads the marks back as roles.
    using kalvora::TLineRole;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("blatt.txt"));
    form->Ask.Sheet = [] { return std::pair{QStringLiteral(" 2-3-4711 "), QString()}; };
    form->Ask.Name = [] { return QStringLiteral("Ana"); };
    form->Ask.File = [&](bool) { return path; };
    form->Ask.Replace = [] { return true; };
    kalvora::TSheetOptions options;
    options.Level = 2;
    options.Count = 3;
    options.Seed = 4711;
    std::vector<std::string> tasks;
    for (const std::string& task : kalvora::MakeSheet(options).Tasks)
      tasks.push_back(kalvora::SchoolText(task));
    QTest::keyClick(form->eTerm, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(form->StepLines(), (std::vector<std::string>{"# 1.", tasks[0], "", "# 2.",
                                                              tasks[1], "", "# 3.", tasks[2]}));
    QCOMPARE(form->StepRoles()[1], TLineRole::Task);
    QCOMPARE(form->StepRoles()[4], TLineRole::Task);
    QCOMPARE(form->mTerme->textCursor().blockNumber(), 2);
    QCOMPARE(QApplication::focusWidget(), form->mTerme);

    // The first task: a wrong line, Tipp three times, Prüfen.
    TBox box;
    Type(form->mTerme, QStringLiteral("1"));
    for (int press = 0; press < 3; ++press)
      Hint(box);
    const std::string next = kalvora::HintAt({tasks[0]}, {TLineRole::Task}, 0, 3, "x", "y").Next;
    QCOMPARE(form->StepLines()[2], std::string("1"));
    QCOMPARE(form->StepLines()[3], next);
    QCOMPARE(form->StepRoles()[2], TLineRole::Struck);
    QCOMPARE(form->StepRoles()[3], TLineRole::Shown);
    Check(box);
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(form->PracticeLevel(), 1);

    // Saved with its marks and the sheet's code.
    QTest::keyClick(form->mTerme, Qt::Key_S, Qt::ControlModifier);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QVERIFY2(text.startsWith(
                 QStringLiteral("# Kalvora: Ana, %1\n# Blatt: 2-3-4711\n# 1.\n%2  # Aufgabe\n"
                                "1  # gestrichen\n%3  # Tipp\n")
                     .arg(date, Text(tasks[0]), Text(next))),
             qPrintable(text));

    // Opened again: the same lines, the same roles, the sheet remembered.
    const std::vector<std::string> lines = form->StepLines();
    const std::vector<TLineRole> roles = form->StepRoles();
    form->bMemoLoeschen->click();
    QTest::keyClick(form->mTerme, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form->StepLines(), lines);
    QCOMPARE(form->StepRoles(), roles);
    QCOMPARE(form->Work().Sheet, QStringLiteral("2-3-4711"));

    // Opened in a window of its own: its session knows the sheet by the code, so that the
    // two other tasks worked right make no record entry and move no level.
    cleanup();
    init();
    form->Ask.File = [&](bool) { return path; };
    form->Ask.Replace = [] { return true; };
    QTest::keyClick(form->eTerm, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form->StepLines(), lines);
    const auto progress = [this] {
      std::unique_ptr<QDialog> shown(form->ShowProgress());
      auto* view = qobject_cast<kalvora::TProgressView*>(shown.get());
      return view ? view->Summary->text() : QString();
    };
    const QString before = progress();
    QVERIFY(!before.isEmpty());
    for (const int number : {2, 3}) {
      const std::vector<std::string> shown = form->StepLines();
      const auto heading =
          std::find(shown.begin(), shown.end(), "# " + std::to_string(number) + ".");
      QVERIFY(heading != shown.end());
      const int answer = static_cast<int>(heading - shown.begin()) + 2;
      QTextCursor cursor(form->mTerme->document());
      if (answer < form->mTerme->document()->blockCount()) {
        cursor.setPosition(form->mTerme->document()->findBlockByNumber(answer).position());
      } else {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n"));
      }
      form->mTerme->setTextCursor(cursor);
      form->mTerme->setFocus(Qt::OtherFocusReason);
      std::vector<std::string> steps;
      for (const std::string& line :
           kalvora::SolutionLines(kalvora::MakeSheet(options).Tasks[number - 1]))
        steps.push_back(line);
      steps.erase(steps.begin());  // the task itself
      TypeLines(steps);
      Check(box);
      QVERIFY2(box.Text.startsWith(QStringLiteral("Alles richtig")), qPrintable(box.Text));
    }
    QCOMPARE(progress(), before);
    QCOMPARE(form->PracticeLevel(), 1);
  }

  void sheetCodeThatIsNone() {
    form->Ask.Sheet = [] { return std::pair{QStringLiteral("2-12"), QString()}; };
    QTest::keyClick(form->eTerm, Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(OpenMessageBox());
    const QString text = OpenMessageBox()->text();
    QVERIFY2(text.contains(QStringLiteral("kein Code")), qPrintable(text));
    QVERIFY(form->StepLines().empty());
  }

  void hintsAndTheLevel() {
    // Hints of the first two stages are counted in the finished message and move nothing;
    // a block with the next line written moves the level neither way.
    form->TaskGenerator = TTaskGenerator(2024);
    TTaskGenerator twin(2024);
    form->mTerme->setFocus(Qt::OtherFocusReason);
    SolveNextTask(twin, 1);
    QCOMPARE(form->PracticeLevel(), 1);

    // The task written again unchanged, two hints, then the right steps over that line.
    QTest::keyClick(form->mTerme, Qt::Key_A, Qt::AltModifier);
    const std::string task = twin.Next(1);
    QTRY_COMPARE(form->eTerm->text(), Text(task));
    TypeLines({task});
    TBox box;
    Hint(box);
    Hint(box);
    QCOMPARE(form->PracticeLevel(), 1);
    QTest::keyClick(form->mTerme, Qt::Key_Home, Qt::ShiftModifier);
    TypeLines(Solution(task));
    Check(box);
    QVERIFY2(box.Text.startsWith(kAllRight), qPrintable(box.Text));
    QVERIFY2(box.Text.contains(QStringLiteral(", mit 2 Tipps) Weiter mit Stufe 2.")),
             qPrintable(box.Text));
    QCOMPARE(form->PracticeLevel(), 2);

    // A wrong line at level 2 would take the level down; with the next line written, not.
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form->mTerme, Qt::Key_A, Qt::AltModifier);
    const std::string harder = twin.Next(2);
    QTRY_COMPARE(form->eTerm->text(), Text(harder));
    TypeLines({harder + "+1"});
    for (int stage = 1; stage <= 3; ++stage)
      Hint(box);
    // The wrong line is struck now; the pupil goes on below the program's line, wrongly.
    QTest::keyClick(form->mTerme, Qt::Key_End, Qt::ControlModifier);
    Check(box);
    QCOMPARE(box.Icon, QMessageBox::Information);
    TypeLines({"1"});
    Check(box);
    QCOMPARE(box.Icon, QMessageBox::Warning);
    QVERIFY2(!box.Text.contains(QStringLiteral("Stufe")), qPrintable(box.Text));
    QCOMPARE(form->PracticeLevel(), 2);
  }

  void learnerOnARealXServer() {
    // The promise, with real keys on a real X server: a task, the learner's steps with a
    // wrong number in the last one, the message and the wrong line selected; the number
    // typed over, and all right.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      QSKIP("xdotool is missing (scripts/deps.sh desktop)");
    const auto keys = &XKeys;
    const auto type = &XType;
    const auto readBox = [this](const QString& message, QMessageBox::Icon icon) {
      ReadRealBox(message, icon);
    };

    form->TaskGenerator = TTaskGenerator(99);
    const std::string task = TTaskGenerator(99).Next(1);
    const std::vector<std::string> steps = Solution(task);
    QVERIFY(steps.size() >= 2);
    const std::string& last = steps.back();
    const std::string before = steps[steps.size() - 2];
    const std::string typo = std::to_string(std::stoi(last) + 1);

    QVERIFY(keys(QStringLiteral("alt+a")));
    QTRY_COMPARE(form->eTerm->text(), Text(task));
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    std::vector<std::string> lines{task};
    for (size_t i = 0; i < steps.size(); ++i) {
      lines.push_back(i + 1 < steps.size() ? steps[i] : typo);
      QVERIFY(type(lines.back()));
      if (i + 1 < steps.size()) QVERIFY(keys(QStringLiteral("Return")));
    }
    QTRY_COMPARE(form->StepLines(), lines);

    QVERIFY(keys(QStringLiteral("alt+p")));
    readBox(Text(before + " ergibt nicht " + typo + ". Rechne noch einmal nach."),
            QMessageBox::Warning);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(Selected(), Text(typo));
    QCOMPARE(form->StepLines(), lines);

    // Typing replaces the selected line.
    QVERIFY(type(last));
    lines.back() = last;
    QTRY_COMPARE(form->StepLines(), lines);
    QVERIFY(keys(QStringLiteral("alt+p")));
    readBox(kAllRight + Text(last) + QStringLiteral(" (in %1 Schritten)").arg(steps.size()),
            QMessageBox::Information);
  }

  void hintOnARealXServer() {
    // Alt+T three times with real keys after a wrong line of a task of "&Aufgabe": the
    // stages in order, the operations marked, the next line written as the program's and
    // not blamed, and the box clear of the marked line.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      QSKIP("xdotool is missing (scripts/deps.sh desktop)");
    form->TaskGenerator = TTaskGenerator(99);
    const std::string task = TTaskGenerator(99).Next(1);
    QVERIFY(XKeys(QStringLiteral("alt+a")));
    QTRY_COMPARE(form->eTerm->text(), Text(task));
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    // The task with its value changed: a wrong line, also against the program's line below.
    const std::string wrong = task + "+1";
    QVERIFY(XType(wrong));
    const std::vector<std::string> lines{task, wrong};
    QTRY_COMPARE(form->StepLines(), lines);
    const auto message = [&](int stage) {
      return Text(kalvora::HintAt(lines, form->StepRoles(), 1, stage, "x", "y").Message);
    };
    const kalvora::THint hint = kalvora::HintAt(lines, form->StepRoles(), 1, 1, "x", "y");
    QVERIFY(!hint.Next.empty());

    QVERIFY(XKeys(QStringLiteral("alt+t")));
    QTRY_VERIFY(OpenMessageBox());
    QStringList marked;
    for (const QTextEdit::ExtraSelection& mark : form->mTerme->extraSelections())
      marked << mark.cursor.selectedText();
    QStringList operations;
    for (const std::string& operation : hint.Operations)
      operations << Text(operation);
    QCOMPARE(marked, operations);
    // The task's line where it stands once the window and the box have moved.
    QTRY_VERIFY(!OpenMessageBox()->frameGeometry().intersects(LineOnScreen(0)));
    ReadRealBox(message(1), QMessageBox::Information);
    if (QTest::currentTestFailed()) return;

    QVERIFY(XKeys(QStringLiteral("alt+t")));
    ReadRealBox(message(2), QMessageBox::Information);
    if (QTest::currentTestFailed()) return;
    QVERIFY(form->mTerme->extraSelections().isEmpty());

    QVERIFY(XKeys(QStringLiteral("alt+t")));
    ReadRealBox(message(3), QMessageBox::Information);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(form->StepLines(), (std::vector<std::string>{task, wrong, hint.Next}));
    QCOMPARE(form->StepRoles()[1], kalvora::TLineRole::Struck);
    QCOMPARE(form->StepRoles()[2], kalvora::TLineRole::Shown);

    // The wrong line typed again below the program's line: judged against the program's
    // line, which is not blamed, and not against the struck line.
    QVERIFY(XKeys(QStringLiteral("ctrl+End")));
    QVERIFY(XType(wrong));
    QTRY_COMPARE(form->StepLines(), (std::vector<std::string>{task, wrong, hint.Next, wrong}));
    QVERIFY(XKeys(QStringLiteral("alt+p")));
    QTRY_VERIFY(OpenMessageBox());
    QCOMPARE(OpenMessageBox()->icon(), QMessageBox::Warning);
    QCOMPARE(Selected(), Text(wrong));
    QCOMPARE(form->mTerme->textCursor().blockNumber(), 3);
    QVERIFY(XKeys(QStringLiteral("Return")));
    QTRY_VERIFY(!OpenMessageBox());
  }
};

QTEST_MAIN(TWindowPracticeTest)
#include "window_practice_test.moc"
