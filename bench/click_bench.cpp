// One click of "&Rechenschritt" in the real window on each paste of the term field's limit:
// the term is set, the button clicked, and the time taken until the click returns, then
// until the window has processed the events the click left (layout and painting).
//
// Prints one tab-separated row per figure on standard output, like the engine benchmark.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_terms.h"
#include "ui/main_window.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void WaitUntilShown(QWidget& window) {
  QElapsedTimer timer;
  timer.start();
  while ((!window.windowHandle() || !window.windowHandle()->isExposed()) &&
         timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The clicks per paste whose median is taken; 1 for a run under a profiler.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  kalvora::InstallGermanTranslation(app);

  for (const kalvora::bench::TBenchTerm& paste : kalvora::bench::Pastes()) {
    std::vector<double> click;
    std::vector<double> settled;
    for (int i = 0; i < repetitions; ++i) {
      // A fresh window each time: the step display and the listing memo start empty.
      kalvora::TForm1 form;
      form.show();
      WaitUntilShown(form);
      form.eTerm->setText(QString::fromStdString(paste.Text));
      QApplication::processEvents();
      if (!form.Berechne->isEnabled() ||
          static_cast<size_t>(form.eTerm->text().size()) != paste.Text.size()) {
        std::fprintf(stderr, "click_bench: the window did not take the term\n");
        return 1;
      }
      QElapsedTimer timer;
      timer.start();
      form.Berechne->click();
      click.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      QApplication::processEvents();
      settled.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double ms = Median(click);
    const double all = Median(settled);
    std::printf("window click\t%s\t%.1f ms\t-\t-\t< 100 ms\t%s\n", paste.Label.c_str(), ms,
                ms < 100 ? "yes" : "NO");
    std::printf("window click, until painted\t%s\t%.1f ms\t-\t-\t-\t-\n", paste.Label.c_str(), all);
  }
  return 0;
}
