// The worked clicks, clicked with the mouse on the step button of the real window.
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "ui/main_window.h"
#include "worked_clicks.h"

using kalvora::TForm1;

namespace {

// Runs each worked term in a fresh window, clicking the step button once per expected click and
// comparing what the window shows with the worked result. The data function hands over only an
// index into the shared table, and the test looks the term up again. Lines and beeps pile up over
// the clicks, so both are compared as differences from a reading taken just before the click.
std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

std::vector<std::string> Lines(const TForm1& form) {
  return form.StepLines();
}

// The text of the message box the click opened, which is then closed; none: nullopt.
std::optional<std::string> TakeMessageBox() {
  std::optional<std::string> text;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) {
      // With several boxes visible, the text of the last one visited is returned, though all are
      // closed.
      text = Utf8(box->text());
      box->close();
    }
  }
  QCoreApplication::processEvents();
  return text;
}

}  // namespace

class TWindowClicksTest : public QObject {
  Q_OBJECT

 private slots:
  void workedClicks_data() {
    QTest::addColumn<int>("row");
    const auto& terms = kalvora::testing::WorkedTerms();
    for (int i = 0; i < static_cast<int>(terms.size()); ++i)
      QTest::newRow(("«" + terms[static_cast<size_t>(i)].Typed + "»").c_str()) << i;
  }

  void workedClicks() {
    QFETCH(int, row);
    const kalvora::testing::TWorkedTerm& term =
        kalvora::testing::WorkedTerms()[static_cast<size_t>(row)];
    TForm1 form;
    QSignalSpy beeps(&form, &TForm1::Beeped);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Set once only: each later click works on whatever the click before left in the field.
    form.eTerm->setText(
        QString::fromUtf8(term.Typed.data(), static_cast<qsizetype>(term.Typed.size())));
    for (size_t i = 0; i < term.Clicks.size(); ++i) {
      const kalvora::testing::TWorkedClick& want = term.Clicks[i];
      const std::vector<std::string> before = Lines(form);
      const qsizetype beepsBefore = beeps.count();
      QTest::mouseClick(form.Berechne, Qt::LeftButton);
      // Taken before any check, since a failing QVERIFY leaves the function at once and the box
      // would stay open.
      const std::optional<std::string> message = TakeMessageBox();

      const std::vector<std::string> after = Lines(form);
      // Guards the iterator below, which would otherwise start past the end.
      QVERIFY(after.size() >= before.size());
      // With 3 lines before and 5 after, these are the last two.
      const std::vector<std::string> added(after.begin() + static_cast<long>(before.size()),
                                           after.end());
      const QByteArray where = "click " + QByteArray::number(static_cast<int>(i + 1));
      QVERIFY2(added == want.Lines, where);
      QVERIFY2(Utf8(form.eTerm->text()) == want.Term,
               where + " term " + form.eTerm->text().toUtf8());
      QVERIFY2(Utf8(form.eWert->text()) == want.Value, where);
      QVERIFY2(form.Berechne->isEnabled() == want.Enabled, where);
      QVERIFY2(beeps.count() - beepsBefore == want.Beeps, where);
      // No box (nullopt) differs from a box with empty text.
      QVERIFY2(message == want.Message, where);
    }
  }
};

QTEST_MAIN(TWindowClicksTest)
#include "window_clicks_test.moc"
