// The window on an X server as users have it, driven with real mouse and keyboard input
// (xdotool) and read back from the X server (xprop, xwininfo): the frame, activation,
// sizes the user sets, message boxes, closing, and the layout at twice the design
// resolution. Run under tests/ui/desktop_session.sh on a bare X server, with a window
// manager (openbox), and at 2x; what needs a manager (its frame, its close box, Alt+F4,
// focus by a click) is skipped without one. The X server counts device pixels: at 2x every
// size it reports is twice the design's.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "ui/main_window.h"
#include "window_test_support.h"

using kalvora::TForm1;
using kalvora::testing::OpenMessageBox;

namespace {

constexpr QSize kOuterSize(566, 300);

// Runs an X tool to its end while the window goes on handling its events.
struct TTool {
  bool Ok = false;
  QString Out;
  QString Error;
};

TTool RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  TTool tool;
  if (!process.waitForStarted(5000)) {
    tool.Error = program + QStringLiteral(" does not start (scripts/deps.sh desktop)");
    return tool;
  }
  QElapsedTimer timer;
  timer.start();
  while (process.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    process.waitForFinished(10);
  }
  tool.Out = QString::fromUtf8(process.readAllStandardOutput());
  tool.Error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
               QString::fromUtf8(process.readAllStandardError());
  tool.Ok = process.state() == QProcess::NotRunning &&
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return tool;
}

TTool Xdotool(const QStringList& args) {
  return RunTool(QStringLiteral("xdotool"), args);
}

QString Number(qint64 value) {
  return QString::number(value);
}

bool HasWindowManager() {
  const TTool check =
      RunTool(QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  return check.Ok && check.Out.contains(QLatin1String("window id"));
}

// One number from xwininfo's report, by its label.
int Field(const QString& report, const QString& label) {
  const QRegularExpression field(QRegularExpression::escape(label) +
                                 QStringLiteral(":\\s*(-?\\d+)"));
  return field.match(report).captured(1).toInt();
}

// The rectangle the user sees of a top-level X window: the window manager's frame around
// it (the window's parent below the root), or the window itself on a bare server.
QRect OuterRect(WId window) {
  const QString id = Number(static_cast<qint64>(window));
  QString target = id;
  const TTool tree =
      RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), id});
  const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
  const TTool root =
      RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-int")});
  const QString rootId =
      QRegularExpression(QStringLiteral("Window id: (\\d+)")).match(root.Out).captured(1);
  const QString up = parent.match(tree.Out).captured(1);
  if (!up.isEmpty() && QString::number(up.toULongLong(nullptr, 16)) != rootId) target = up;
  const TTool info = RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), target});
  return {Field(info.Out, QStringLiteral("Absolute upper-left X")),
          Field(info.Out, QStringLiteral("Absolute upper-left Y")),
          Field(info.Out, QStringLiteral("Width")), Field(info.Out, QStringLiteral("Height"))};
}

// The client windows from bottom to top, as the window manager stacks them.
QList<WId> Stacking() {
  const TTool list =
      RunTool(QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  QList<WId> windows;
  const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
  for (const QRegularExpressionMatch& match : id.globalMatch(list.Out.section(QLatin1Char('#'), 1)))
    windows << static_cast<WId>(match.captured().toULongLong(nullptr, 16));
  return windows;
}

// The height of what is drawn in a colour other than the background, in device pixels.
int InkHeight(const QImage& image) {
  const QRgb background = image.pixel(0, 0);
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        top = qMin(top, y);
        bottom = qMax(bottom, y);
      }
  return bottom < top ? 0 : bottom - top + 1;
}

}  // namespace

class TWindowDesktopTest : public QObject {
  Q_OBJECT

 private:
  bool managed = false;
  qreal scale = 1;  // device pixels per design pixel
  std::unique_ptr<TForm1> form;
  std::unique_ptr<QProcess> other;

  QPoint Device(QPoint logical) const { return (QPointF(logical) * scale).toPoint(); }

  // The design's outer size in device pixels; the frame's parts round to whole pixels.
  bool IsOuterSize(QSize device) const {
    const QSize want = (QSizeF(kOuterSize) * scale).toSize();
    return qAbs(device.width() - want.width()) <= 2 && qAbs(device.height() - want.height()) <= 2;
  }

  // Whether a frame is the design's outer size in the middle of the screen, where the window
  // puts itself.
  bool Centred(const QRect& outer) const {
    const QRect screen(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size() * scale);
    return IsOuterSize(outer.size()) && qAbs(outer.center().x() - screen.center().x()) <= 2 &&
           qAbs(outer.center().y() - screen.center().y()) <= 2;
  }

  // Waits until the window manager has framed a window and is done placing it: the frame at
  // the design's outer size, read the same twice in a row. The window moves to the middle
  // once the frame is known, and the window manager carries that move out a moment after the
  // frame has its size. centred: the frame also in the middle of the screen. outer: the frame
  // as last read.
  void WaitForFrame(WId window, QRect& outer, bool centred = false) const {
    QRect before;
    const auto placed = [&] {
      outer = OuterRect(window);
      const bool same = outer == before;
      before = outer;
      return same && IsOuterSize(outer.size()) && (!centred || Centred(outer));
    };
    QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("frame %1x%2 at %3,%4")
                                          .arg(outer.width())
                                          .arg(outer.height())
                                          .arg(outer.x())
                                          .arg(outer.y())));
  }

  // The size the X server gives the window, in device pixels.
  static QSize ClientSize(WId window) {
    const TTool info = RunTool(QStringLiteral("xwininfo"),
                               {QStringLiteral("-id"), Number(static_cast<qint64>(window))});
    return {Field(info.Out, QStringLiteral("Width")), Field(info.Out, QStringLiteral("Height"))};
  }

  // Waits until the window manager is done with the window's geometry: the frame's rectangle
  // read the same twice in a row, a turn of the event loop apart, and the size Qt has for the
  // window the one the X server has. size and outer: what was read then.
  void WaitForSettledGeometry(QSize& size, QRect& outer) {
    QRect before;
    const auto settled = [&] {
      outer = OuterRect(form->winId());
      size = form->size();
      const bool same =
          outer == before && ClientSize(form->winId()) == (QSizeF(size) * scale).toSize();
      before = outer;
      return same;
    };
    QTRY_VERIFY2(settled(), qPrintable(QStringLiteral("frame %1x%2 at %3,%4, window %5x%6")
                                           .arg(outer.width())
                                           .arg(outer.height())
                                           .arg(outer.x())
                                           .arg(outer.y())
                                           .arg(size.width())
                                           .arg(size.height())));
  }

  // A real click with the mouse at the centre of a widget.
  bool ClickAt(QWidget* widget) const {
    const QPoint at = Device(widget->mapToGlobal(widget->rect().center()));
    return Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), Number(at.x()),
                    Number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
        .Ok;
  }

  // Real keys, to whichever window has the X input focus.
  static bool PressKeys(const QString& keys) { return Xdotool({QStringLiteral("key"), keys}).Ok; }

  // Another program's window, made the active one.
  void ActivateAnotherProgram() {
    other = std::make_unique<QProcess>();
    other->start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+10+10"),
                                              QStringLiteral("anderes Programm")});
    QVERIFY2(other->waitForStarted(5000), "xmessage does not start (scripts/deps.sh desktop)");
    const TTool found = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                 QStringLiteral("xmessage")});
    QVERIFY2(found.Ok, qPrintable(found.Error));
    const QString window = found.Out.split(QLatin1Char('\n')).first();
    // A window manager activates it; a bare X server only gives it the input focus.
    const TTool focus = Xdotool(
        {managed ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"), window});
    QVERIFY2(focus.Ok, qPrintable(focus.Error));
    QTRY_VERIFY(!form->isActiveWindow());
  }

  void ComeBack() {
    const QString window = Number(static_cast<qint64>(form->winId()));
    const TTool back = Xdotool(
        {managed ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"), window});
    QVERIFY2(back.Ok, qPrintable(back.Error));
    QTRY_VERIFY(form->isActiveWindow());
  }

  void Step(const QString& term) {
    form->eTerm->setText(term);
    form->Berechne->click();
  }

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    managed = HasWindowManager();
    scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    qInfo("%s, %gx", managed ? "with a window manager" : "on a bare X server", scale);
    // The runs at 2x must really be at 2x: from QT_SCALE_FACTOR, or from the X server's
    // Xft.dpi of 192.
    const bool scaled = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ||
                        qEnvironmentVariable("KALVORA_EXPECT_SCALE") == QLatin1String("2");
    QCOMPARE(scale, scaled ? 2.0 : 1.0);
  }

  void init() {
    form = std::make_unique<TForm1>();
    form->PrintHandler = [](const std::vector<std::string>&, const std::function<void()>&) {
      throw std::runtime_error("Kein Standarddrucker eingerichtet.");
    };
    form->show();
    // Nobody activates the window: it becomes active by itself.
    QTRY_VERIFY(form->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
  }

  void cleanup() {
    while (QMessageBox* box = OpenMessageBox()) {
      box->close();
      QCoreApplication::processEvents();
    }
    if (other) {
      other->kill();
      other->waitForFinished(5000);
      other.reset();
    }
    form.reset();
  }

  void activeAtStartWithFocusInTerm() {
    QVERIFY(form->Berechne->isEnabled());
    const TTool focused = Xdotool({QStringLiteral("getwindowfocus")});
    QVERIFY2(focused.Ok, qPrintable(focused.Error));
    QCOMPARE(focused.Out.trimmed().toULongLong(), static_cast<qulonglong>(form->winId()));
    // Typing goes into the term field straight away.
    QVERIFY(PressKeys(QStringLiteral("2")));
    QTRY_COMPARE(form->eTerm->text(), QStringLiteral("2"));
  }

  void outerSizeWithTheFrameCentred() {
    // What the X server shows: the manager's frame around the window, 566 x 300 design
    // pixels in all, in the middle of the screen, as the user sees it in the end.
    QRect outer;
    WaitForFrame(form->winId(), outer, true);
    if (QTest::currentTestFailed()) return;
    if (managed) QVERIFY(form->height() < kOuterSize.height());  // the frame took its part
  }

  void sizeTheUserSetIsKept_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("dragging the frame's corner") << "drag";
    QTest::newRow("asked by another program") << "client";
  }

  void sizeTheUserSetIsKept() {
    QFETCH(QString, how);
    // The corner to drag is where the window manager has put it.
    QRect outer;
    WaitForFrame(form->winId(), outer);
    if (QTest::currentTestFailed()) return;
    QSize designed;
    WaitForSettledGeometry(designed, outer);
    if (QTest::currentTestFailed()) return;
    if (how == QLatin1String("drag")) {
      if (!managed) QSKIP("no frame to drag without a window manager");
      QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                       Number(outer.right() - 1),   Number(outer.bottom() - 1),
                       QStringLiteral("mousedown"), QStringLiteral("1")};
      for (const int step : {40, 80, 120})
        drag << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
             << QStringLiteral("--sync") << Number(outer.right() + step)
             << Number(outer.bottom() + step * 3 / 4);
      drag << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
           << QStringLiteral("1");
      const TTool dragged = Xdotool(drag);
      QVERIFY2(dragged.Ok, qPrintable(dragged.Error));
    } else {
      const TTool resized =
          Xdotool({QStringLiteral("windowsize"), Number(static_cast<qint64>(form->winId())),
                   Number(outer.width() + 120), Number(outer.height() + 90)});
      QVERIFY2(resized.Ok, qPrintable(resized.Error));
    }
    QTRY_VERIFY(form->width() > designed.width() + 20 && form->height() > designed.height() + 20);
    // The size the user set, once the window manager has carried out the last of the resize.
    QSize set;
    QRect setOuter;
    WaitForSettledGeometry(set, setOuter);
    if (QTest::currentTestFailed()) return;
    QVERIFY(set.width() > designed.width() + 20 && set.height() > designed.height() + 20);

    ActivateAnotherProgram();
    ComeBack();
    // Whatever activating the window again does to its geometry is done once it settles.
    QSize size;
    QRect outerNow;
    WaitForSettledGeometry(size, outerNow);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(size, set);
    QCOMPARE(outerNow, setOuter);
  }

  void clickIntoTermFromAnotherProgram() {
    if (!managed) QSKIP("a click activates a window only with a window manager");
    Step(QStringLiteral("5"));
    QVERIFY(!form->Berechne->isEnabled());
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    ActivateAnotherProgram();
    QVERIFY(ClickAt(form->eTerm));
    QTRY_VERIFY(form->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), form->eTerm);
    QTRY_VERIFY(form->Berechne->isEnabled());
  }

  void comingBackIsNoEnteringOfTheTerm() {
    // The focus stays in the step display: activating the window again changes nothing.
    Step(QStringLiteral("5"));
    QVERIFY(!form->Berechne->isEnabled());
    ActivateAnotherProgram();
    ComeBack();
    QTest::qWait(100);
    QCOMPARE(QApplication::focusWidget(), form->mTerme);
    QVERIFY(!form->Berechne->isEnabled());
  }

  void messageBoxOnTopAndModal_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("division by zero, from the step") << "5/0"
                                                     << "alt+r"
                                                     << "Division durch Null"
                                                     << "mTerme" << true;
    // The step has disabled the button, and the focus went back into the term field
    // without entering it anew.
    QTest::newRow("printing fails, the step button disabled")
        << "5"
        << "alt+d"
        << "Kein Standarddrucker eingerichtet."
        << "eTerm" << false;
  }

  void messageBoxOnTopAndModal() {
    QFETCH(QString, term);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, enabled);
    if (!enabled) {
      Step(term);
      QVERIFY(!form->Berechne->isEnabled());
    } else {
      form->eTerm->setText(term);
    }
    auto* field = form->findChild<QWidget*>(focus);
    field->setFocus(Qt::OtherFocusReason);
    form->Berechne->setEnabled(enabled);
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QVERIFY(PressKeys(keys));
    QTRY_VERIFY(OpenMessageBox());
    QMessageBox* box = OpenMessageBox();
    QCOMPARE(box->text(), message);
    QTRY_VERIFY(box->isActiveWindow());
    if (managed) {
      QTRY_VERIFY(Stacking().contains(box->winId()));
      const QList<WId> stacking = Stacking();
      QVERIFY(stacking.indexOf(box->winId()) > stacking.indexOf(form->winId()));
    }
    // The window takes no input while the box is open: neither a click on "&Ende" nor one
    // into the term field, nor an accelerator.
    const size_t lineCount = form->StepLines().size();
    QVERIFY(ClickAt(form->Ende));
    QVERIFY(ClickAt(form->eTerm));
    QVERIFY(PressKeys(QStringLiteral("alt+r")));
    QTest::qWait(300);
    QVERIFY(form->isVisible());
    QVERIFY(OpenMessageBox() == box);
    QTRY_VERIFY(box->isActiveWindow());
    if (managed) {
      const QList<WId> stacking = Stacking();
      QVERIFY(stacking.indexOf(box->winId()) > stacking.indexOf(form->winId()));
    }
    QCOMPARE(form->StepLines().size(), lineCount);
    QCOMPARE(form->Berechne->isEnabled(), enabled);

    // Closed with the keyboard, as a user does; the window goes on where it was.
    QVERIFY(PressKeys(QStringLiteral("Return")));
    QTRY_VERIFY(!OpenMessageBox());
    QTRY_VERIFY(form->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::qWait(100);
    QCOMPARE(form->Berechne->isEnabled(), enabled);
    QCOMPARE(form->StepLines().size(), lineCount);
  }

  void closingEndsTheProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the frame's close box") << "close box";
    QTest::newRow("Alt+F4") << "alt+F4";
    QTest::newRow("Alt+E") << "alt+e";
  }

  // Starts the program with its own data folder and waits for its window, active by
  // itself; returns the window's X id, "" when it does not come or never gets the focus.
  QString StartProgram(QProcess& program, const QString& data) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KALVORA_DATA_DIR"), data);
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KALVORA_PROGRAM"), {});
    if (!program.waitForStarted(5000)) return {};
    const TTool found = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 Number(program.processId())});
    if (!found.Ok) return {};
    const QString window = found.Out.split(QLatin1Char('\n')).first();
    // The keys and clicks that follow go to it.
    QElapsedTimer timer;
    timer.start();
    while (Xdotool({QStringLiteral("getwindowfocus")}).Out.trimmed() != window) {
      if (timer.elapsed() > kalvora::testing::kGuardMs) return {};
      QTest::qWait(20);
    }
    return window;
  }

  // Ends the program as a user does: "close box", a key such as "alt+e", or "kill -TERM".
  void EndProgram(QProcess& program, const QString& window, const QString& how) {
    if (how == QLatin1String("close box")) {
      // The close box sits at the right end of the title bar, which is the frame's top, once
      // the window manager is done placing the frame.
      QRect outer;
      WaitForFrame(window.toULongLong(), outer);
      if (QTest::currentTestFailed()) return;
      const TTool extents =
          RunTool(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
      const QStringList sides = extents.Out.section(QLatin1Char('='), 1).split(QLatin1Char(','));
      QCOMPARE(sides.size(), 4);
      const int title = sides[2].trimmed().toInt();
      QVERIFY(title > 0);
      // mousemove --sync waits for the pointer to move: it must not be there already, as
      // after an earlier close.
      Xdotool(
          {QStringLiteral("mousemove"), Number(outer.center().x()), Number(outer.center().y())});
      const TTool click =
          Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                   Number(outer.right() - title / 2 - 1), Number(outer.top() + title / 2),
                   QStringLiteral("click"), QStringLiteral("1")});
      QVERIFY2(click.Ok, qPrintable(click.Error));
    } else if (how == QLatin1String("kill -TERM")) {
      program.terminate();
    } else {
      QVERIFY(PressKeys(how));
    }
    // The X tools above run the event loop, which may already have seen the program end.
    if (program.state() != QProcess::NotRunning)
      QVERIFY2(program.waitForFinished(10000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }

  void closingEndsTheProgram() {
    QFETCH(QString, how);
    if (how != QLatin1String("alt+e") && !managed) QSKIP("the window manager closes windows");
    if (qEnvironmentVariableIsEmpty("KALVORA_PROGRAM")) QSKIP("KALVORA_PROGRAM names no program");
    form.reset();  // the program's is the only window
    QTemporaryDir data;
    QProcess program;
    const QString window = StartProgram(program, data.path());
    QVERIFY(!window.isEmpty());
    EndProgram(program, window, how);
  }

  void workSurvivesTheEnd_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ende (Alt+E)") << "alt+e";
    QTest::newRow("the frame's close box") << "close box";
    QTest::newRow("kill -TERM") << "kill -TERM";
  }

  void workSurvivesTheEnd() {
    // Text typed into the step display is there at the next start, with the level, however
    // the program ended.
    QFETCH(QString, how);
    if (how == QLatin1String("close box") && !managed) QSKIP("the window manager closes windows");
    if (qEnvironmentVariableIsEmpty("KALVORA_PROGRAM")) QSKIP("KALVORA_PROGRAM names no program");
    form.reset();
    QTemporaryDir data;
    const QString file = data.filePath(QStringLiteral("work.kalvora"));
    {
      // Kept from an earlier day: level 2 and a line.
      QFile earlier(file);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write(
          "Kalvora work 1\n{\"text\":4,\"roles\":0,\"caret\":4,"
          "\"level\":{\"current\":2,\"row\":0,\"tasks\":[]},\"name\":\"\"}\n1+1\n");
    }
    // The kept file's small parts, and its text.
    const auto kept = [&](QString& text) {
      QFile saved(file);
      if (!saved.open(QIODevice::ReadOnly)) return QJsonObject();
      saved.readLine();
      const QJsonObject head = QJsonDocument::fromJson(saved.readLine()).object();
      text = QString::fromUtf8(saved.read(head.value(QLatin1String("text")).toInt()));
      return head;
    };
    for (const QString& typed : {QStringLiteral("2*3+4"), QStringLiteral("10")}) {
      QProcess program;
      const QString window = StartProgram(program, data.path());
      QVERIFY(!window.isEmpty());
      // Into the step display, at its end (where the kept caret is), at once.
      QVERIFY(PressKeys(QStringLiteral("Tab")));
      QVERIFY(
          Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed})
              .Ok);
      QVERIFY(PressKeys(QStringLiteral("Return")));
      EndProgram(program, window, how);
      if (QTest::currentTestFailed()) return;
    }
    // The second start showed the first one's text: it saved both lines below the old one.
    QString text;
    const QJsonObject work = kept(text);
    QCOMPARE(text, QStringLiteral("1+1\n2*3+4\n10\n"));
    QCOMPARE(work.value(QLatin1String("level")).toObject().value(QLatin1String("current")).toInt(),
             2);
  }

  void loeschenUndoneWithRealKeys() {
    // Löschen, then Ctrl+Z: the text is back, with real keys on a real X server.
    QVERIFY(PressKeys(QStringLiteral("Tab")));
    QTRY_COMPARE(QApplication::focusWidget(), form->mTerme);
    QVERIFY(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                     QStringLiteral("2*3+4")})
                .Ok);
    QVERIFY(PressKeys(QStringLiteral("Return")));
    QVERIFY(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                     QStringLiteral("6+4")})
                .Ok);
    QTRY_COMPARE(form->mTerme->toPlainText(), QStringLiteral("2*3+4\n6+4"));
    QVERIFY(PressKeys(QStringLiteral("alt+l")));
    QTRY_VERIFY(form->mTerme->toPlainText().isEmpty());
    QVERIFY(PressKeys(QStringLiteral("ctrl+z")));
    QTRY_COMPARE(form->mTerme->toPlainText(), QStringLiteral("2*3+4\n6+4"));
  }

  // How many windows the program shows.
  static int ProgramWindows(const QProcess& program) {
    const QString found = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), Number(program.processId())})
                              .Out.trimmed();
    return found.isEmpty() ? 0 : static_cast<int>(found.split(QLatin1Char('\n')).size());
  }

  void damagedWorkFileSetAside_data() {
    QTest::addColumn<bool>("fifo");
    QTest::newRow("damaged") << false;
    QTest::newRow("a FIFO") << true;
  }

  void damagedWorkFileSetAside() {
    QFETCH(bool, fifo);
    if (qEnvironmentVariableIsEmpty("KALVORA_PROGRAM")) QSKIP("KALVORA_PROGRAM names no program");
    form.reset();
    QTemporaryDir data;
    const QByteArray damaged("Kalvora work 1\n{\"text\":20,\"roles\":0,\"caret\":0");
    const QString path = data.filePath(QStringLiteral("work.kalvora"));
    if (fifo) {
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(damaged);
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KALVORA_DATA_DIR"), data.path());
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KALVORA_PROGRAM"), {});
    QVERIFY(program.waitForStarted(5000));
    // Two windows of the program: the empty window and the box over it.
    QTRY_VERIFY(ProgramWindows(program) == 2);
    const QStringList files =
        QDir(data.path()).entryList({QStringLiteral("work*")}, QDir::Files | QDir::System);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(QStringLiteral("work-")));
    if (fifo) {
      struct stat aside {};
      QCOMPARE(::lstat(QFile::encodeName(data.filePath(files.first())).constData(), &aside), 0);
      QVERIFY(S_ISFIFO(aside.st_mode));
    } else {
      QFile aside(data.filePath(files.first()));
      QVERIFY(aside.open(QIODevice::ReadOnly));
      QCOMPARE(aside.readAll(), damaged);
    }
    // The window answers: the end signal saves and ends it.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }

  void fileSizeLimitFailsTheSave() {
    // Under a file-size limit (ulimit -f 64) the save that passes it fails as any failed write
    // does: the box, the old file as it was, no temporary file left, and the program goes on.
    if (qEnvironmentVariableIsEmpty("KALVORA_PROGRAM")) QSKIP("KALVORA_PROGRAM names no program");
    form.reset();
    QTemporaryDir data;
    // Kept: more text than the limit lets a file grow to.
    QByteArray text;
    while (text.size() < 100'000)
      text += "1+1\n";
    const QByteArray kept = "Kalvora work 1\n{\"text\":" + QByteArray::number(text.size()) +
                            ",\"roles\":0,\"caret\":" + QByteArray::number(text.size()) +
                            ",\"level\":{\"current\":1,\"row\":0,\"tasks\":[]},\"name\":\"\"}\n" +
                            text;
    const QString path = data.filePath(QStringLiteral("work.kalvora"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QCOMPARE(file.write(kept), kept.size());
    }
    QProcess program;
    program.setChildProcessModifier([] {
      const rlimit limit{64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    const QString window = StartProgram(program, data.path());
    QVERIFY(!window.isEmpty());
    QVERIFY(PressKeys(QStringLiteral("Tab")));
    QVERIFY(Xdotool({QStringLiteral("type"), QStringLiteral("2")}).Ok);
    // The save, at most 2 s later: the box over the window.
    QTRY_VERIFY(ProgramWindows(program) == 2);
    QCOMPARE(program.state(), QProcess::Running);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kept);
    QCOMPARE(QDir(data.path()).entryList({QStringLiteral("work*")}, QDir::Files | QDir::System),
             QStringList{QStringLiteral("work.kalvora")});
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QDir(data.path()).entryList({QStringLiteral("work*")}, QDir::Files | QDir::System),
             QStringList{QStringLiteral("work.kalvora")});
  }

  // The window's start brings up only what its first picture and its work need: the
  // printer channel, the sheet's PDF writer, the workbook's writer and Qt's image plugins
  // wait for the first click that needs them.
  void startLoadsNothingTheWindowDoesNotShow() {
    if (qEnvironmentVariableIsEmpty("KALVORA_PROGRAM")) QSKIP("KALVORA_PROGRAM names no program");
    form.reset();
    QTemporaryDir data;
    QProcess program;
    QVERIFY(!StartProgram(program, data.path()).isEmpty());
    // The lock is taken once the window is painted, with the work kept.
    QTRY_VERIFY(QFile::exists(data.filePath(QStringLiteral("kalvora.lock"))));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString loaded = QString::fromUtf8(maps.readAll());
    QVERIFY(loaded.contains(QStringLiteral("libQt6Widgets")));
    for (const char* library :
         {"kalvora_print", "kalvora_sheet_pdf", "kalvora_class_xlsx", "libQt6PrintSupport",
          "libcups", "libxlsxwriter", "plugins/imageformats"})
      QVERIFY2(!loaded.contains(QLatin1String(library)), library);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
  }

  void pictureScaledWithoutDistortion() {
    // Each pixel of the stored bitmap (its grey in the button face) becomes a square of
    // scale x scale device pixels: nothing blurred, stretched or cut.
    QImage bitmap = QImage(QStringLiteral(":/kalvora/grundmenge.bmp"), "BMP")
                        .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bitmap.size(), QSize(86, 28));
    const QRgb face = form->palette().color(QPalette::Button).rgb();
    for (int y = 0; y < bitmap.height(); ++y)
      for (int x = 0; x < bitmap.width(); ++x)
        if (bitmap.pixel(x, y) == qRgb(212, 208, 200)) bitmap.setPixel(x, y, face);
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), (QSizeF(form->Image1->size()) * scale).toSize());
    const int factor = qRound(scale);
    for (int y = 0; y < bitmap.height() * factor; ++y)
      for (int x = 0; x < bitmap.width() * factor; ++x)
        if (shown.pixel(x, y) != bitmap.pixel(x / factor, y / factor))
          QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
  }

  void textScaledWithTheLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("the label") << "Label1"
                               << "Term:";
    QTest::newRow("the term field") << "eTerm"
                                    << "8";
    QTest::newRow("the step display") << "mTerme"
                                      << "8";
  }

  void textScaledWithTheLayout() {
    // The text grows with the controls around it: its ink is as high, in device pixels, as
    // the font's design says at this scale.
    QFETCH(QString, control);
    QFETCH(QString, text);
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY(widget);
    // The caret would count as ink: the focus goes to the other field.
    (widget == form->eTerm ? static_cast<QWidget*>(form->mTerme) : form->eTerm)->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) memo->setPlainText(text);
    QWidget* area = qobject_cast<QPlainTextEdit*>(widget)
                        ? qobject_cast<QPlainTextEdit*>(widget)->viewport()
                        : widget;
    // Inside the control's own border, so that only the text is ink.
    const QRect inside = area->rect().adjusted(3, 3, -3, -3);
    const int ink = InkHeight(area->grab(inside).toImage());
    const int design = QFontMetrics(widget->font()).tightBoundingRect(text).height();
    QVERIFY(design > 5);
    QVERIFY2(qAbs(ink - qRound(design * scale)) <= qRound(2 * scale),
             qPrintable(QStringLiteral("ink %1, design %2").arg(ink).arg(design)));
  }

  // Run on its own by CTest with KALVORA_SCREENSHOT naming the PNG to write.
  void screenshot() {
    const QString path = qEnvironmentVariable("KALVORA_SCREENSHOT");
    if (path.isEmpty()) QSKIP("KALVORA_SCREENSHOT names no file");
    form->eTerm->setText(QStringLiteral("2*3+4*5"));
    form->Berechne->click();
    form->Berechne->click();
    QTest::qWait(200);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(form->grab().save(path, "PNG"));
  }
};

QTEST_MAIN(TWindowDesktopTest)
#include "window_desktop_test.moc"
