// Program start: the application object, Qt's German texts, the window with the work kept
// from the last time, the event loop; the work saved however the program ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fontconfig/fontconfig.h>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "ui/main_window.h"
#include "ui/work_store.h"

namespace {

// Every handler of the window already runs behind the default error handler; this is the
// last safety net for an exception from anywhere else, so that it never unwinds through
// Qt's own frames.
class TKalvoraApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  QPointer<QWidget> MainWindow;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      kalvora::ShowErrorBox(MainWindow, QString::fromUtf8(error.what()));
    } catch (...) {
      kalvora::ShowErrorBox(MainWindow, QStringLiteral("Unbekannter Fehler"));
    }
    return false;
  }
};

// A signal that ends the program (kill, the end of the session, Ctrl+C in a terminal) is
// written into a socket pair; the event loop reads it, saves the work and quits. Nothing
// but write() is safe inside the handler itself. The handler is in place before anything is
// read, so that a signal during the start ends the program as it would later; the byte
// waits in the socket until the event loop runs.
int SignalSockets[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(SignalSockets[0], &byte, 1);
}

void CatchEndSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSockets) != 0) return;
  // Signals that come faster than the loop reads them never block the handler.
  ::fcntl(SignalSockets[0], F_SETFL, ::fcntl(SignalSockets[0], F_GETFL) | O_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}

void SaveOnEndSignals(kalvora::TForm1& form) {
  if (SignalSockets[1] < 0) return;
  auto* notifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, &form);
  QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(SignalSockets[1], &byte, 1);
    form.SaveWork();
    // Ends without closing the window first: quit() would close it, and a window whose work
    // is not saved asks there, which nobody may be left to answer at a kill or a logout.
    QCoreApplication::exit(0);
  });
}

// Fontconfig reads its whole configuration (dozens of XML files) the first time a font is
// asked for, and the window asks for its fonts first thing. A thread of its own reads it
// while the application connects to the display; Qt then finds it ready. Fontconfig sets
// itself up once, whichever thread comes first. Without a thread, Qt reads it as ever.
class TFontSetUp {
 public:
  TFontSetUp() {
    try {
      Thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
  }
  TFontSetUp(const TFontSetUp&) = delete;
  TFontSetUp& operator=(const TFontSetUp&) = delete;
  ~TFontSetUp() { Wait(); }

  void Wait() {
    if (Thread.joinable()) Thread.join();
  }

 private:
  std::thread Thread;
};

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes a write that passes it fail with EFBIG, which a save
  // handles as any failed write, instead of ending the program with SIGXFSZ.
  ::signal(SIGXFSZ, SIG_IGN);
  CatchEndSignals();
  TFontSetUp fonts;
  TKalvoraApplication app(argc, argv);
  fonts.Wait();
  kalvora::TForm1 Form1;
  app.MainWindow = &Form1;
  SaveOnEndSignals(Form1);
  Form1.show();
  // Qt's German texts, the data folder, its lock and the kept work once the window is on the
  // screen: the first picture needs none of them, and a box then goes over
  // the window.
  std::optional<kalvora::TWorkStore> store;
  Form1.AfterFirstPaint([&app, &Form1, &store] {
    // Qt's German texts are for menus and boxes, which come later; so is the first box here.
    kalvora::InstallGermanTranslation(app);
    store.emplace(kalvora::TWorkStore::DefaultFolder());
    Form1.KeepWorkIn(&*store);
  });
  // The session manager asks before logging out; the program may not get to close.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &Form1,
                   [&Form1](QSessionManager&) { Form1.SaveWork(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &Form1, [&Form1] { Form1.SaveWork(); });
  return app.exec();
}
