// The window through Qt's event machinery: focus, Tab, accelerators, the step button's
// state, the default error handler, closing, text round trips and the accessible names.
// The step's own rules are tested through its Qt-free interface; this suite tests that
// the window carries them faithfully.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "step/plain_window.h"
#include "ui/main_window.h"
#include "window_test_support.h"

using kalvora::TForm1;
using kalvora::testing::OpenMessageBox;

namespace {

// Matched with startsWith, since the position and the kind of error that follow it differ from
// term to term.
const QString kErrorLinePrefix = QStringLiteral("Fehler im Term! Position: ");

// The lines of a memo: a text that ends with a line break has no extra line after it.
QStringList Lines(const QPlainTextEdit* memo) {
  // Splitting an empty string would give one empty line, so an empty memo is answered first. Just
  // one trailing break is dropped: "2*3\n" gives one line, while "2*3\n\n" gives "2*3" and an
  // empty line.
  QString text = memo->toPlainText();
  if (text.isEmpty()) return {};
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

// Another program's window becomes active, then form again: whether both happened.
bool ActivateAnotherWindowAndReturn(QWidget* form) {
  // activateWindow is a request to the window manager, so each change is waited for. The other
  // window stays open until form is active again; that way form comes back by its own request and
  // not because its rival closed.
  QWidget other;
  other.setWindowTitle(QStringLiteral("anderes Programm"));
  other.resize(100, 50);
  other.show();
  other.activateWindow();
  if (!kalvora::testing::WaitActive(&other)) return false;
  form->activateWindow();
  return kalvora::testing::WaitActive(form);
}

}  // namespace

// Qt Test runs init before and cleanup after every test function, and once per row where a _data
// function supplies rows. Each run therefore starts with a new, active window whose focus is in
// eTerm. Most tests put a term in with EnterTerm, click with ClickStep and then compare the
// display, the term field and the button. What the window prints and beeps is collected in printed
// and beeps, which init sets up afresh.
class TWindowTest : public QObject {
  Q_OBJECT

 private:
  // Owned here and replaced for every run, so no text, focus or button state passes from one test
  // to the next. Closing the window merely hides it: the object lives until cleanup, and a test
  // may still read its fields.
  std::unique_ptr<TForm1> form;
  std::unique_ptr<QSignalSpy> beeps;
  // One entry per call of the print handler, holding the lines that call was given.
  std::vector<std::vector<std::string>> printed;

  // Types into the focused field as a user would, one key per character.
  static void Type(QWidget* widget, const QString& text) {
    // The key code is left unknown and the character travels as the event's text. That lets ä and
    // € in, which a plain key code would not cover for each keyboard. The events go straight to
    // the widget passed in, and no click moves the focus.
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  void EnterTerm(const QString& term) {
    // The click enters the field as a user does, which enables a step button that an earlier step
    // had disabled. The old text is removed by keys and the new one typed, so the field gets
    // ordinary input events. The check at the end leaves just this helper when it fails; the
    // calling test goes on.
    QTest::mouseClick(form->eTerm, Qt::LeftButton);
    form->eTerm->selectAll();
    QTest::keyClick(form->eTerm, Qt::Key_Delete);
    Type(form->eTerm, term);
    QCOMPARE(form->eTerm->text(), term);
  }

  // The click is handled before this returns, so callers may compare the display at once.
  // Accelerators click animated and have to be waited for. A disabled button ignores the click.
  void ClickStep() { QTest::mouseClick(form->Berechne, Qt::LeftButton); }

  void CloseMessageBoxes() {
    // Several boxes may be open, so the loop runs until none is found. Events are processed in
    // between so that the closing of one box is finished before the next search.
    while (QMessageBox* box = OpenMessageBox()) {
      box->close();
      QCoreApplication::processEvents();
    }
  }

 private slots:
  void init() {
    form = std::make_unique<TForm1>();
    // Printing ends in this handler, which keeps the lines for comparison. It also calls the beep
    // it is given, so that a test can see that this beep is the window's own.
    form->PrintHandler = [this](const std::vector<std::string>& lines,
                                const std::function<void()>& beep) {
      printed.push_back(lines);
      beep();
    };
    // The test object outlives its runs, and tests compare the number of printouts with 1, so
    // entries of an earlier run must go.
    printed.clear();
    // Attached before the window is shown, so that a beep during the start would count too;
    // startState expects none.
    beeps = std::make_unique<QSignalSpy>(form.get(), &TForm1::Beeped);
    form->show();
    // A widget has the application's focus only while its window is active, so keys and focus
    // checks have to wait for both.
    QVERIFY(kalvora::testing::WaitActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
  }

  void cleanup() {
    // Boxes go first: a test may end with one open, as printingFailureReachesTheMessageBox does,
    // or stop at a failed check, and the next test's OpenMessageBox would find it. The spy goes
    // before the form it listens to.
    CloseMessageBoxes();
    beeps.reset();
    form.reset();
  }

  void startState() {
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Kalvora"));
    QVERIFY(form->Berechne->isEnabled());
    QVERIFY(form->mTerme->toPlainText().isEmpty());
    QVERIFY(form->eTerm->text().isEmpty());
    QCOMPARE(form->eVar->text(), QStringLiteral("x"));
    QCOMPARE(form->eVar2->text(), QStringLiteral("y"));
    QVERIFY(form->eWert->text().isEmpty());
    QVERIFY(form->mListing->toPlainText().isEmpty());
    // These four take no focus, which also keeps them out of the Tab order that
    // tabRunsBetweenTermAndSteps expects.
    for (QWidget* hidden :
         {static_cast<QWidget*>(form->eVar), static_cast<QWidget*>(form->eVar2),
          static_cast<QWidget*>(form->eWert), static_cast<QWidget*>(form->mListing)}) {
      QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
      QCOMPARE(hidden->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(beeps->count(), 0);
    // The icon in every size an X11 window icon carries, each one read.
    if (QFile::exists(QStringLiteral(":/kalvora/icon/kalvora-16.argb"))) {
      // The list is compared whole, so a missing size, an extra one or another order fails. The
      // check applies when the build carries the icon resource.
      QCOMPARE(form->windowIcon().availableSizes(),
               (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
      // Drawn right: a transparent corner around the opaque green slate.
      const QImage icon = form->windowIcon().pixmap(QSize(128, 128)).toImage();
      QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
      const QRgb slate = icon.pixel(10, 64);
      QCOMPARE(qAlpha(slate), 255);
      QVERIFY2(qGreen(slate) > qRed(slate) && qGreen(slate) > qBlue(slate), "not green");
    }
  }

  void outerSizeAndPlace() {
    // A window manager may describe its frame a moment after the window became active.
    QTRY_COMPARE(form->frameGeometry().size(), QSize(566, 300));
    // The window moves to the middle once the frame is known, and the window manager carries
    // that move out a moment later still.
    const auto centred = [this] {
      // The frame is read anew on each call, so QTRY_VERIFY2 sees the window move. One pixel of
      // difference is allowed because QRect::center rounds down: on a screen 1921 wide, a 566 wide
      // frame placed at 677 has its centre at 959, the screen at 960.
      const QRect free = form->screen()->availableGeometry();
      const QPoint middle = form->frameGeometry().center();
      return qAbs(middle.x() - free.center().x()) <= 1 && qAbs(middle.y() - free.center().y()) <= 1;
    };
    QTRY_VERIFY2(centred(), qPrintable(QStringLiteral("frame %1,%2 on %3,%4")
                                           .arg(form->frameGeometry().center().x())
                                           .arg(form->frameGeometry().center().y())
                                           .arg(form->screen()->availableGeometry().center().x())
                                           .arg(form->screen()->availableGeometry().center().y())));
  }

  // Each rectangle is relative to the parent named in its row: Berechne at (8, 8) in Panel2, which
  // itself stands at (456, 8), appears at (464, 16) in the window. Captions keep the "&" that
  // makes the accelerator.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    const QString none;
    QTest::newRow("Panel1") << "Panel1"
                            << "Form1" << QRect(8, 8, 441, 41) << none << none;
    QTest::newRow("Label1") << "Label1"
                            << "Panel1" << QRect(8, 6, 50, 24) << "Term:" << none;
    QTest::newRow("eTerm")
        << "eTerm"
        << "Panel1" << QRect(72, 8, 361, 26) << none
        << "Eingabe des Terms: Vier Grundrechenarten und Klammern mit ganzen Zahlen";
    QTest::newRow("mTerme") << "mTerme"
                            << "Form1" << QRect(8, 56, 441, 209) << none
                            << "Anzeige der Rechenschritte";
    QTest::newRow("Panel2") << "Panel2"
                            << "Form1" << QRect(456, 8, 97, 113) << none << none;
    QTest::newRow("Berechne") << "Berechne"
                              << "Panel2" << QRect(8, 8, 81, 22) << "&Rechenschritt"
                              << "Einzelner Rechenschritt";
    QTest::newRow("bMemoLoeschen") << "bMemoLoeschen"
                                   << "Panel2" << QRect(8, 32, 81, 22) << "&Löschen"
                                   << "Löschen des Anzeigefeldes für die Rechenschritte";
    QTest::newRow("bDruck") << "bDruck"
                            << "Panel2" << QRect(8, 56, 81, 22) << "&Drucken"
                            << "Drucken der Rechenschritte";
    QTest::newRow("Ende") << "Ende"
                          << "Panel2" << QRect(8, 80, 81, 22) << "&Ende"
                          << "Programmende";
    QTest::newRow("Panel3") << "Panel3"
                            << "Form1" << QRect(456, 128, 97, 137) << none << none;
    QTest::newRow("Image1") << "Image1"
                            << "Panel3" << QRect(2, 80, 93, 33) << none << none;
    QTest::newRow("eVar") << "eVar"
                          << "Form1" << QRect(96, 40, 73, 21) << "x" << none;
    QTest::newRow("eVar2") << "eVar2"
                           << "Form1" << QRect(360, 40, 73, 21) << "y" << none;
    QTest::newRow("eWert") << "eWert"
                           << "Form1" << QRect(80, 104, 169, 21) << none << none;
    QTest::newRow("m") << "m"
                       << "Form1" << QRect(264, 144, 233, 97) << none << none;
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    auto* widget = form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->toolTip(), hint);
    // Stays empty for a widget that is no label, line edit or tool button, and so equals the empty
    // caption of the panels' rows. Image1 shows a picture and has no text either.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
      text = button->text();
      QVERIFY(button->autoRaise());
      // A button that takes no focus leaves it where the user was typing; buttonsLeaveTheFocus
      // relies on this.
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(text, caption);
  }

  void fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    // One flag for two properties: the fields for terms and steps are both bold and of fixed
    // pitch, the other rows neither.
    QTest::addColumn<bool>("boldMono");
    QTest::newRow("window") << "Form1" << 11 << false;
    QTest::newRow("Label1") << "Label1" << 19 << false;
    QTest::newRow("eTerm") << "eTerm" << 16 << true;
    QTest::newRow("mTerme") << "mTerme" << 19 << true;
    QTest::newRow("Berechne") << "Berechne" << 11 << false;
  }

  void fonts() {
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QFETCH(bool, boldMono);
    // findChild searches the descendants and never returns the form itself, so the row for the
    // window is picked out by its name.
    QWidget* widget = name == form->objectName() ? form.get() : form->findChild<QWidget*>(name);
    QVERIFY(widget);
    // QFontInfo describes the font really in use, not the one asked for, so a substitute chosen by
    // the system is tested as well.
    const QFontInfo info(widget->font());
    QCOMPARE(info.pixelSize(), pixels);
    QCOMPARE(info.bold(), boldMono);
    // Whichever font stood in, it must be what the field needs.
    QCOMPARE(info.fixedPitch(), boldMono);
  }

  void tabRunsBetweenTermAndSteps() {
    // Two stops make the whole cycle: each direction leads to the other field and then back, with
    // no button or hidden field in between. Qt reports Shift+Tab as Key_Backtab, hence the
    // different key on the way back.
    QTest::keyClick(form->eTerm, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    QVERIFY(form->mTerme->toPlainText().isEmpty());  // the Tab key typed nothing
    QTest::keyClick(form->mTerme, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
    QTest::keyClick(form->eTerm, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    QTest::keyClick(form->mTerme, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
  }

  void buttonsLeaveTheFocus() {
    // An empty term only beeps: the click changes nothing, not even the focus.
    ClickStep();
    QCOMPARE(beeps->count(), 1);
    QCOMPARE(QApplication::focusWidget(), form->eTerm);
    QVERIFY(form->mTerme->toPlainText().isEmpty());
    // This goes to the handler set in init. The printout leaves the focus alone, just as the step
    // on the empty term did.
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form->eTerm);
  }

  void accelerators_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Alt+R steps") << int(Qt::Key_R);
    QTest::newRow("Alt+L clears") << int(Qt::Key_L);
    QTest::newRow("Alt+D prints") << int(Qt::Key_D);
    QTest::newRow("Alt+E ends") << int(Qt::Key_E);
  }

  void accelerators() {
    QFETCH(int, key);
    // A line that is already there tells the four keys apart: Alt+R adds below it, Alt+L removes
    // it and Alt+D prints it.
    form->mTerme->setPlainText(QStringLiteral("alt"));
    EnterTerm(QStringLiteral("2*3+4*5"));
    // An accelerator clicks its button animated, so the effect comes after this call returns and
    // every case below waits for it.
    QTest::keyClick(form->eTerm, Qt::Key(key), Qt::AltModifier);
    switch (key) {
      case Qt::Key_R:
        // The display gets the term as it was before the step, the field the term after it. Both
        // products are worked in the same step: 2*3+4*5 becomes 6+20.
        QTRY_COMPARE(Lines(form->mTerme), QStringList({"alt", "2*3+4*5"}));
        QCOMPARE(form->eTerm->text(), QStringLiteral("6+20"));
        break;
      case Qt::Key_L:
        QTRY_VERIFY(form->mTerme->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->mTerme);
        break;
      case Qt::Key_D:
        QTRY_COMPARE(printed.size(), size_t(1));
        QCOMPARE(printed[0], std::vector<std::string>{"alt"});
        break;
      case Qt::Key_E:
        // The window is hidden but not deleted, so the field can still be read after the switch.
        QTRY_VERIFY(!form->isVisible());
        break;
    }
    // The accelerator typed nothing into the field.
    if (key != Qt::Key_R) QCOMPARE(form->eTerm->text(), QStringLiteral("2*3+4*5"));
  }

  void disabledStepIgnoresClickAndAccelerator_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("focus in the term") << "eTerm";
    QTest::newRow("focus in the steps") << "mTerme";
  }

  void disabledStepIgnoresClickAndAccelerator() {
    QFETCH(QString, focus);
    // A bare number has nothing left to work out: the click writes "5" once and disables the
    // button.
    EnterTerm(QStringLiteral("5"));
    ClickStep();
    QVERIFY(!form->Berechne->isEnabled());
    QCOMPARE(Lines(form->mTerme), QStringList({"5"}));
    auto* field = form->findChild<QWidget*>(focus);
    field->setFocus(Qt::OtherFocusReason);  // no eTermEnter: the button stays disabled
    // Set again after the focus has moved, so that the state under test does not depend on what
    // the focus change did.
    form->Berechne->setEnabled(false);
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // Click and accelerator share one wait and one check. Had either got through, a second "5"
    // would stand in the display.
    ClickStep();
    QTest::keyClick(field, Qt::Key_R, Qt::AltModifier);
    QTest::qWait(300);  // longer than an animated click
    QCOMPARE(Lines(form->mTerme), QStringList({"5"}));
    QCOMPARE(form->eTerm->text(), QStringLiteral("5"));
    QVERIFY(!form->Berechne->isEnabled());
  }

  // The button comes back when the user enters the term field by mouse or Tab. A focus that the
  // field merely gets back, from another window or a closed menu, does not enable it.
  void reEnabling_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("click into the term") << "click eTerm" << true;
    QTest::newRow("Tab to the term") << "tab" << true;
    QTest::newRow("click into the steps") << "click mTerme" << false;
    QTest::newRow("window active again") << "reactivate" << false;
    QTest::newRow("context menu closed") << "popup" << false;
  }

  void reEnabling() {
    QFETCH(QString, how);
    QFETCH(bool, enabled);
    // An unfinished term is a compile error, which disables the button and moves the focus to the
    // steps. All rows start from that state.
    EnterTerm(QStringLiteral("2+"));
    ClickStep();
    QVERIFY(!form->Berechne->isEnabled());
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    if (how == QLatin1String("click eTerm")) {
      QTest::mouseClick(form->eTerm, Qt::LeftButton);
    } else if (how == QLatin1String("tab")) {
      QTest::keyClick(form->mTerme, Qt::Key_Tab);
    } else if (how == QLatin1String("click mTerme")) {
      // In a scrolling text widget mouse events belong to the viewport, not to the widget around
      // it.
      QTest::mouseClick(form->mTerme->viewport(), Qt::LeftButton);
    } else if (how == QLatin1String("reactivate")) {
      // The focus sits in the term field while another window is active; coming back
      // to the window is no entering of the field.
      form->eTerm->setFocus(Qt::OtherFocusReason);
      // Must follow setFocus and precede the change of windows: any enabling seen afterwards then
      // comes from the return alone.
      form->Berechne->setEnabled(false);
      QVERIFY(ActivateAnotherWindowAndReturn(form.get()));
    } else {
      form->eTerm->setFocus(Qt::OtherFocusReason);
      form->Berechne->setEnabled(false);
      // Sent by hand with the reason Qt gives when a popup closes, so no menu has to be opened.
      // sendEvent delivers before it returns, which is why the event may live on the stack.
      QFocusEvent popupClosed(QEvent::FocusIn, Qt::PopupFocusReason);
      QApplication::sendEvent(form->eTerm, &popupClosed);
    }
    if (enabled) {
      QTRY_VERIFY(form->Berechne->isEnabled());
    } else {
      QTest::qWait(50);  // time for a wrong enabling to show; nothing comes to wait on
      QVERIFY(!form->Berechne->isEnabled());
    }
  }

  void clearingTheSteps() {
    EnterTerm(QStringLiteral("7"));
    ClickStep();
    QVERIFY(!form->Berechne->isEnabled());
    // The typed text lands on a line of its own below the "7", although the display shows no line
    // break waiting there.
    Type(form->mTerme, QStringLiteral("selbst getippt"));
    QCOMPARE(Lines(form->mTerme), QStringList({"7", "selbst getippt"}));
    // Clearing touches the display alone. The term stays, and the button stays disabled because
    // the focus goes to the steps and not into the term field.
    QTest::mouseClick(form->bMemoLoeschen, Qt::LeftButton);
    QVERIFY(form->mTerme->toPlainText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    QCOMPARE(form->eTerm->text(), QStringLiteral("7"));
    QVERIFY(!form->Berechne->isEnabled());
  }

  void stepLineFollowsTypedLines_data() {
    QTest::addColumn<QString>("typed");
    // Both rows expect the same two lines: a break at the end finishes "notiz" and must not leave
    // an empty line above the step's.
    QTest::newRow("no line break at the end") << "notiz";
    QTest::newRow("line break at the end") << "notiz\n";
  }

  void stepLineFollowsTypedLines() {
    // Like a memo's line list: the step's line comes right after the typed ones.
    QFETCH(QString, typed);
    form->mTerme->setPlainText(typed);
    EnterTerm(QStringLiteral("1+1"));
    ClickStep();
    QCOMPARE(Lines(form->mTerme), QStringList({"notiz", "1+1"}));
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"notiz", "1+1"}));
  }

  void linesAsThePlainWindowHasThem_data() {
    QTest::addColumn<QString>("term");
    // The step writes an empty string here, which must still count as a line and must not vanish
    // when the text is split.
    QTest::newRow("brackets around nothing: an empty line") << "()";
    QTest::newRow("uneven division") << "7/2";
    QTest::newRow("compile error") << "2+";
  }

  void linesAsThePlainWindowHasThem() {
    // Every line the step appends is a line of its own, an empty one too: the display and
    // the printout hold exactly what the Qt-free window holds.
    QFETCH(QString, term);
    // This window serves as the measure: the same term and the same click, without widgets, give
    // the lines the real one must show.
    kalvora::TPlainWindow plain;
    plain.Term = term.toStdString();
    plain.Click();
    // Without this, two empty lists would compare equal and the row would prove nothing.
    QVERIFY(!plain.Lines.empty());

    EnterTerm(term);
    ClickStep();
    // Should the step have opened a box, it is closed before the print button is clicked, so that
    // no modal box stands over the window.
    CloseMessageBoxes();
    QCOMPARE(form->StepLines(), plain.Lines);
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QCOMPARE(printed.size(), size_t(1));
    QCOMPARE(printed[0], plain.Lines);
  }

  void typingAfterAStepStartsANewLine() {
    EnterTerm(QStringLiteral("2*3+4*5"));
    ClickStep();
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    // Nothing visible is added: the step's line is all the display has.
    QCOMPARE(form->StepLines(), std::vector<std::string>{"2*3+4*5"});
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QCOMPARE(printed.back(), std::vector<std::string>{"2*3+4*5"});

    // The caret already waits on a new line, so "ok" does not run on from 2*3+4*5. That waiting
    // line showed neither in StepLines nor in the printout above.
    Type(form->mTerme, QStringLiteral("ok"));
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"2*3+4*5", "ok"}));
    // The next step's line follows the typed one, and typing goes on below it.
    ClickStep();
    // The second click wrote 6+20 below "ok" and left 26 in the field; "gut" again starts below
    // the step's line.
    Type(form->mTerme, QStringLiteral("gut"));
    const std::vector<std::string> lines{"2*3+4*5", "ok", "6+20", "gut"};
    QCOMPARE(form->StepLines(), lines);
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QCOMPARE(printed.back(), lines);
    // Enter in the step display starts a new line there and clicks nothing.
    QTest::keyClick(form->mTerme, Qt::Key_Return);
    Type(form->mTerme, QStringLiteral("x"));
    // Had Return clicked the step button, a line "26" would stand before the "x". The term field
    // alone could not show it, since a step on 26 leaves 26.
    QCOMPARE(form->StepLines(), (std::vector<std::string>{"2*3+4*5", "ok", "6+20", "gut", "x"}));
    QCOMPARE(form->eTerm->text(), QStringLiteral("26"));
  }

  void workedClicks_data() {
    QTest::addColumn<QString>("term");
    // Per click: the lines it appends, then eTerm, eWert and the button afterwards.
    QTest::addColumn<QList<QStringList>>("clicks");
    QTest::addColumn<int>("beepCount");
    // The words that stand for the button's state in the rows: "an" for enabled, "aus" for
    // disabled.
    const QString on = QStringLiteral("an"), off = QStringLiteral("aus");
    // eWert holds the value of the whole term from the first click on, 26, while the field gets
    // there by way of 6+20. The last click finds nothing to change in 26 and so disables the
    // button.
    QTest::newRow("two products, then the sum")
        << "2*3+4*5"
        << QList<QStringList>{{"2*3+4*5", "|", "6+20", "26", on},
                              {"6+20", "|", "26", "26", on},
                              {"26", "|", "26", "26", off}}
        << 0;
    // 12/5 becomes 2, and the same click writes two lines about the dropped remainder below the
    // term. The button stays enabled because the term changed; the next click, on the bare 2,
    // disables it.
    QTest::newRow("uneven division")
        << "12/5"
        << QList<QStringList>{{"12/5", "Division geht nicht auf!", "Rest wird weggelassen!", "|",
                               "2", "2", on},
                              {"2", "|", "2", "2", off}}
        << 0;
    // The field holds the result as (-3), but the next step writes a lone negative number into the
    // display without its brackets.
    QTest::newRow("negative result bracketed")
        << "7-10"
        << QList<QStringList>{{"7-10", "|", "(-3)", "-3", on}, {"-3", "|", "(-3)", "-3", off}} << 0;
    // Positions count from 1, so the operand missing after "2+" is reported at 3. The field keeps
    // its text, eWert stays empty, and the one beep comes from this error.
    QTest::newRow("compile error")
        << "2+"
        << QList<QStringList>{{"2+",
                               "Fehler im Term! Position: 3  Art: Konstante, Variable oder "
                               "Funktion erwartet",
                               "|", "2+", "", off}}
        << 1;
    // The variable leaves nothing to work out, yet the button stays enabled and each click writes
    // the same line again.
    QTest::newRow("variable stays")
        << "x+1" << QList<QStringList>{{"x+1", "|", "x+1", "1", on}, {"x+1", "|", "x+1", "1", on}}
        << 0;
    // The brackets around -3 are already in the first line written, ahead of any result. Then
    // 2*(-3) gives (-6), and (-6)+1 gives (-5).
    QTest::newRow("negative operand bracketed alone")
        << "2*-3+1"
        << QList<QStringList>{{"2*(-3)+1", "|", "(-6)+1", "-5", on},
                              {"(-6)+1", "|", "(-5)", "-5", on},
                              {"-5", "|", "(-5)", "-5", off}}
        << 0;
  }

  void workedClicks() {
    QFETCH(QString, term);
    QFETCH(QList<QStringList>, clicks);
    QFETCH(int, beepCount);
    EnterTerm(term);
    QStringList expectedLines;
    for (const QStringList& click : clicks) {
      // The bar splits the row: the lines before it, then field, value and button. For the first
      // click on 2*3+4*5 it sits at index 1, so 6+20, 26 and "an" follow at 2, 3 and 4.
      const qsizetype bar = click.indexOf(QStringLiteral("|"));
      // Added up over the clicks, because the display keeps the lines of all earlier steps.
      expectedLines += click.mid(0, bar);
      ClickStep();
      QCOMPARE(Lines(form->mTerme), expectedLines);
      QCOMPARE(form->eTerm->text(), click[bar + 1]);
      QCOMPARE(form->eWert->text(), click[bar + 2]);
      QCOMPARE(form->Berechne->isEnabled(), click[bar + 3] == QLatin1String("an"));
      QCOMPARE(QApplication::focusWidget(), form->mTerme);
      QVERIFY(!OpenMessageBox());
    }
    QCOMPARE(beeps->count(), beepCount);
  }

  void listingGoesToTheHiddenMemo() {
    const QString term = QStringLiteral("2*3+4*5");
    kalvora::TPlainWindow plain;
    plain.Term = term.toStdString();
    plain.Click();
    // More than a lone CR LF, so there is a real listing to compare.
    QVERIFY(plain.ListingMemo.size() > 2);
    QStringList expected = QString::fromStdString(plain.ListingMemo).split(QStringLiteral("\r\n"));
    // Splitting at CR LF leaves an empty piece after the last entry. Taking it off proves the
    // ending and leaves just the lines the memo should show.
    QCOMPARE(expected.takeLast(), QString());  // every entry ends with CR LF

    EnterTerm(term);
    ClickStep();
    QCOMPARE(Lines(form->mListing), expected);
    ClickStep();
    // The second step adds its listing below the first, which must stay unchanged at the top.
    QVERIFY(Lines(form->mListing).size() > expected.size());
    QCOMPARE(Lines(form->mListing).mid(0, expected.size()), expected);
  }

  void engineErrorsReachTheMessageBox_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("termAfter");
    // The product is worked before the division fails, and that part is kept: the field holds
    // 6+5/0, not the term as entered.
    QTest::newRow("division by zero after a product") << "2*3+5/0"
                                                      << "Division durch Null"
                                                      << "6+5/0";
    // The product would be 9,999,800,001, more than a signed 32-bit integer holds. Nothing was
    // worked before the fault, so the term stays as it was.
    QTest::newRow("overflow") << "99999*99999"
                              << "Integerüberlauf"
                              << "99999*99999";
  }

  void engineErrorsReachTheMessageBox() {
    QFETCH(QString, term);
    QFETCH(QString, message);
    QFETCH(QString, termAfter);
    EnterTerm(term);
    // The second click starts from the term the first one left and meets the same fault. It shows
    // that the button survives the error, unlike after a compile error, and that each try adds
    // exactly one line.
    for (int click = 1; click <= 2; ++click) {
      ClickStep();
      QTRY_VERIFY(OpenMessageBox());
      QMessageBox* box = OpenMessageBox();
      QCOMPARE(box->windowTitle(), QStringLiteral("Kalvora"));
      QCOMPARE(box->text(), message);
      QCOMPARE(QApplication::activeModalWidget(), box);
      QCOMPARE(Lines(form->mTerme).size(), click);
      QCOMPARE(form->eTerm->text(), termAfter);
      QVERIFY(form->Berechne->isEnabled());
      QVERIFY(form->eWert->text().isEmpty());
      box->close();
      // The event loop goes on and the window answers again.
      QTRY_VERIFY(!OpenMessageBox());
      // The next round's click needs a window that no modal box blocks any more.
      QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
  }

  void printingGetsTheDisplayLines() {
    // The empty line in the middle must be printed, while the break at the end must not add a
    // fifth line.
    form->mTerme->setPlainText(QStringLiteral("2*3\nselbst: ä€\n\n6\n"));
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QCOMPARE(printed.size(), size_t(1));
    // The handler receives UTF-8: two bytes for ä and three for €.
    const std::vector<std::string> lines{"2*3", "selbst: \xC3\xA4\xE2\x82\xAC", "", "6"};
    QCOMPARE(printed[0], lines);
    QCOMPARE(beeps->count(), 1);  // the handler's beep is the window's
    QCOMPARE(form->mTerme->toPlainText(), QStringLiteral("2*3\nselbst: ä€\n\n6\n"));
  }

  void printingFailureReachesTheMessageBox() {
    // Replaces the handler from init for this run. The text of the exception has to arrive in the
    // box unchanged; cleanup closes that box.
    form->PrintHandler = [](const std::vector<std::string>&, const std::function<void()>&) {
      throw std::runtime_error("Kein Standarddrucker eingerichtet.");
    };
    QTest::mouseClick(form->bDruck, Qt::LeftButton);
    QTRY_VERIFY(OpenMessageBox());
    QCOMPARE(OpenMessageBox()->text(), QStringLiteral("Kein Standarddrucker eingerichtet."));
  }

  void closing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close box";
    QTest::newRow("Ende") << "Ende";
  }

  void closing() {
    QFETCH(QString, how);
    // Connected before anything closes, so that the signal cannot be missed.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // Runs once exec below has started its loop: the closing has to end a loop that is already
    // running.
    QTimer::singleShot(0, form.get(), [this, how] {
      if (how == QLatin1String("close box")) {
        // What the frame's close box does: the platform asks the window to close.
        form->windowHandle()->close();
      } else {
        QTest::mouseClick(form->Ende, Qt::LeftButton);
      }
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If closing the window does not end the loop, this does so after ten seconds with exit code
    // 1. The test then fails at the comparison with 0 instead of hanging.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    // The program's event loop ends with the window.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form->isVisible());
    QCOMPARE(lastClosed.count(), 1);
  }

  void nonAsciiTerms_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("lines");
    // The product before the ä is not worked: the error leaves the term as entered, and the error
    // line is the only one added.
    QTest::newRow("umlaut after a product") << "2*3+ä" << QStringList{"2*3+ä"};
    QTest::newRow("euro sign") << "x€1" << QStringList{"x€1"};
    // The two lines about the remainder come before the error line, yet the field still gets 7/2+ä
    // back and not a half-worked term.
    QTest::newRow("uneven division before an umlaut")
        << "7/2+ä" << QStringList{"7/2+ä", "Division geht nicht auf!", "Rest wird weggelassen!"};
  }

  void nonAsciiTerms() {
    QFETCH(QString, term);
    QFETCH(QStringList, lines);
    EnterTerm(term);
    ClickStep();
    QStringList shown = Lines(form->mTerme);
    // One line more than the row lists: the error line, which is taken off and checked by its
    // start alone.
    QCOMPARE(shown.size(), lines.size() + 1);
    QVERIFY(shown.takeLast().startsWith(kErrorLinePrefix));
    QCOMPARE(shown, lines);
    // The term is written back byte for byte: nothing replaced, nothing lost.
    QCOMPARE(form->eTerm->text(), term);
    QCOMPARE(form->TermText(), term.toStdString());
    QCOMPARE(beeps->count(), 1);
  }

  void longTermIsNotCut() {
    // 1,000,000 bytes, pasted: 499,999 times "1-" and a final "-1". The click brackets the
    // last minus, which makes the term longer still, and writes it back whole; the step
    // display holds the whole line. Compared with the Qt-free window, which has no field.
    std::string term;
    // 499,999 pairs make 999,998 bytes, and the final "-1" brings the term to exactly 1,000,000.
    for (int i = 0; i < 499999; ++i)
      term += "1-";
    term += "-1";
    QCOMPARE(term.size(), size_t(1000000));
    kalvora::TPlainWindow plain;
    plain.Term = term;
    plain.Click();
    QVERIFY(plain.Term.size() > term.size());

    QApplication::clipboard()->setText(QString::fromStdString(term));
    // Pasting puts the text in with one key press instead of a million. The field is empty and has
    // the focus after init, so it then holds the clipboard's text alone.
    QTest::keyClick(form->eTerm, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->eTerm->text().size(), qsizetype(1000000));
    // Compared inside QVERIFY, so that a failure does not try to print a million characters.
    QVERIFY(form->TermText() == term);
    ClickStep();
    QVERIFY(form->TermText() == plain.Term);
    QCOMPARE(form->StepLines().size(), plain.Lines.size());
    QVERIFY(form->StepLines() == plain.Lines);
  }

  void enterInTheTermSteps_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // The keypad's key has a code of its own and comes with the keypad modifier, so handling
    // Return alone would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }

  void enterInTheTermSteps() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto enter = [&] {
      QTest::keyClick(form->eTerm, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    EnterTerm(QStringLiteral("2*3+4*5"));
    enter();
    QCOMPARE(Lines(form->mTerme), QStringList({"2*3+4*5"}));
    QCOMPARE(form->eTerm->text(), QStringLiteral("6+20"));
    QCOMPARE(QApplication::focusWidget(), form->mTerme);

    // The click's own handler: a fault reaches the default error handler.
    EnterTerm(QStringLiteral("5/0"));
    enter();
    QTRY_VERIFY(OpenMessageBox());
    QCOMPARE(OpenMessageBox()->text(), QStringLiteral("Division durch Null"));
    CloseMessageBoxes();

    // Nothing while the step button is disabled.
    EnterTerm(QStringLiteral("5"));
    enter();
    QVERIFY(!form->Berechne->isEnabled());
    // Puts the focus into the field while the button is disabled, a state that EnterTerm cannot
    // make because its click enables the button.
    form->eTerm->setFocus(Qt::OtherFocusReason);
    form->Berechne->setEnabled(false);
    // Lines and beeps are recorded first, since the earlier steps left some of both. The key press
    // must add to neither: it is ignored without a sound.
    const QStringList lines = Lines(form->mTerme);
    const qsizetype beepCount = beeps->count();
    enter();
    QTest::qWait(50);
    QCOMPARE(Lines(form->mTerme), lines);
    QCOMPARE(form->eTerm->text(), QStringLiteral("5"));
    QCOMPARE(QApplication::focusWidget(), form->eTerm);
    QCOMPARE(beeps->count(), beepCount);
  }

  void sizeTheUserSetIsKept() {
    // A size given to the window after it was shown, here as when the user drags its
    // frame, survives another window becoming active and this one again.
    QTRY_COMPARE(form->frameGeometry().size(), QSize(566, 300));
    // Given once the window has reached its starting size, so that its own sizing at the start
    // cannot overwrite it. It differs from that size in both directions.
    const QSize set(700, 400);
    form->resize(set);
    QTRY_COMPARE(form->size(), set);
    QVERIFY(ActivateAnotherWindowAndReturn(form.get()));
    // Time for a late resize to show itself; when all is well nothing happens that could be waited
    // for.
    QTest::qWait(100);
    QCOMPARE(form->size(), set);
  }

  // The names are what a screen reader says: no "&" from the captions and no colon from the label
  // "Term:". The descriptions repeat the hints, except that Image1, which has no hint, brings a
  // text of its own.
  void accessibility_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("eTerm")
        << "eTerm"
        << "Term"
        << "Eingabe des Terms: Vier Grundrechenarten und Klammern mit ganzen Zahlen";
    QTest::newRow("mTerme") << "mTerme"
                            << "Rechenschritte"
                            << "Anzeige der Rechenschritte";
    QTest::newRow("Berechne") << "Berechne"
                              << "Rechenschritt"
                              << "Einzelner Rechenschritt";
    QTest::newRow("bMemoLoeschen") << "bMemoLoeschen"
                                   << "Löschen"
                                   << "Löschen des Anzeigefeldes für die Rechenschritte";
    QTest::newRow("bDruck") << "bDruck"
                            << "Drucken"
                            << "Drucken der Rechenschritte";
    QTest::newRow("Ende") << "Ende"
                          << "Ende"
                          << "Programmende";
    QTest::newRow("Image1") << "Image1"
                            << "Grundmenge: ganze Zahlen"
                            << "Die Terme rechnen mit den ganzen Zahlen (G = Z)";
  }

  void accessibility() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY(widget);
    // Qt keeps and owns this interface, so it is not deleted here.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
  }

  void windowIsReadAsAFrame() {
    // Screen readers announce a frame's name when it becomes active.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form.get());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Kalvora"));
  }

  void accessiblePressRunsTheStep() {
    EnterTerm(QStringLiteral("6/3"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form->Berechne);
    QVERIFY(iface && iface->actionInterface());
    // The press may go through the button's animated click, so the display is waited for. After
    // the step, 6/3 divides evenly and no lines about a remainder follow.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(Lines(form->mTerme), QStringList({"6/3"}));
    QCOMPARE(form->eTerm->text(), QStringLiteral("2"));
  }

  void baseSetPicture() {
    QFile file(QStringLiteral(":/kalvora/grundmenge.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("BM"));
    // The BMP header stores this as two bytes from offset 28, the low one first, so they are put
    // together by hand.
    QCOMPARE(int(quint8(bytes[28])) | int(quint8(bytes[29])) << 8, 24);  // bits per pixel
    const QImage image = QImage::fromData(bytes, "BMP");
    QCOMPARE(image.size(), QSize(86, 28));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        colours.insert(image.pixel(x, y));
    // Exactly these two colours: baseSetPictureOnTheButtonFace replaces the grey, and a blended
    // shade between them would remain as a third.
    QCOMPARE(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(212, 208, 200)}));
    // The margins: nothing black in the three rows above and below, nor right of the Z.
    for (int x = 0; x < image.width(); ++x)
      for (int y : {0, 1, 2, 25, 26, 27})
        QCOMPARE(image.pixel(x, y), qRgb(212, 208, 200));
    for (int y = 0; y < image.height(); ++y)
      for (int x = 83; x < 86; ++x)
        QCOMPARE(image.pixel(x, y), qRgb(212, 208, 200));

    // The label's area is 93 by 33, larger than the picture. The picture is drawn unscaled at the
    // upper left, so the rest of the area shows the panel.
    QCOMPARE(form->Image1->pixmap().size(), QSize(86, 28));
    QVERIFY(!form->Image1->hasScaledContents());
    QCOMPARE(form->Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
  }

  void baseSetPictureOnTheButtonFace() {
    // The bitmap's grey is drawn in the palette's own button face, so that the picture
    // does not stand out as a box of another grey.
    const auto colours = [](const QPixmap& pixmap) {
      // Converted to a format without transparency, so that each pixel equals a qRgb value with
      // full alpha.
      const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
      std::set<QRgb> found;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          found.insert(image.pixel(x, y));
      return found;
    };
    const QRgb face = form->palette().color(QPalette::Button).rgb();
    QCOMPARE(colours(form->Image1->pixmap()), (std::set<QRgb>{qRgb(0, 0, 0), face}));
    // As drawn: the picture's top row (all face) is the colour of the panel beside it.
    const QImage panel = form->Panel3->grab().toImage();
    const QPoint corner = form->Image1->geometry().topLeft();
    // The picture is 86 pixels wide, so 90 to the right lies beyond it but still in the panel.
    QCOMPARE(panel.pixel(corner), panel.pixel(corner + QPoint(90, 0)));

    // Another desktop theme brings another face.
    QPalette theme = form->palette();
    theme.setColor(QPalette::Button, QColor(10, 120, 200));
    theme.setColor(QPalette::Window, QColor(10, 120, 200));
    form->setPalette(theme);
    // The pixmap must be recoloured by the time setPalette returns, as nothing waits here. Black
    // stays black; the grey alone follows the theme.
    QCOMPARE(colours(form->Image1->pixmap()), (std::set<QRgb>{qRgb(0, 0, 0), qRgb(10, 120, 200)}));
  }

  void qtTextsInGerman() {
    kalvora::InstallGermanTranslation(*qApp);
    // Looked up by the context and source text that Qt's own line edit uses, so this tests Qt's
    // texts and not the program's.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Rückgängig"));
  }

  // Run on its own by CTest with KALVORA_SCREENSHOT naming the PNG to write.
  void screenshot() {
    const QString path = qEnvironmentVariable("KALVORA_SCREENSHOT");
    if (path.isEmpty()) QSKIP("KALVORA_SCREENSHOT names no file");
    EnterTerm(QStringLiteral("2*3+4*5"));
    ClickStep();
    // Two steps fill the picture: the display shows 2*3+4*5 and 6+20, the field 26.
    ClickStep();
    // Moves the mouse off the button just clicked, since an auto-raise button is drawn raised
    // while the mouse is over it. The wait below gives the window time to repaint.
    QTest::mouseMove(form->mTerme->viewport());
    QTest::qWait(200);
    // Saving does not create directories, so the path to the file is made first.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(form->grab().save(path, "PNG"));
  }
};

// Supplies main with a QApplication and runs the private slots. The class is declared in this
// source file, so its generated moc code has to be included below.
QTEST_MAIN(TWindowTest)
#include "window_test.moc"
