// Program start: the application object, Qt's German texts, the window, the event loop.
#include <QApplication>
#include <QPointer>

#include <exception>

#include "ui/main_window.h"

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

}  // namespace

int main(int argc, char** argv) {
  TKalvoraApplication app(argc, argv);
  kalvora::InstallGermanTranslation(app);
  kalvora::TForm1 Form1;
  app.MainWindow = &Form1;
  Form1.show();
  return app.exec();
}
