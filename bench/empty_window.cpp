// The reference for start-up time and memory: the smallest Qt Widgets program that shows
// a window, built only for the benchmarks.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(566, 300);
  window.show();
  return app.exec();
}
