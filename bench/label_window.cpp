// A second reference, for reading the start-up figures: the empty window with one line of
// text, which is what it costs Qt to bring up its fonts.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(566, 300);
  auto* label = new QLabel(QStringLiteral("Term:"), &window);
  label->move(8, 8);
  window.show();
  return app.exec();
}
