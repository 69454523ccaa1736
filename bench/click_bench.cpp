// One click of "&Rechenschritt" in the real window on each paste: the term is set, the button
// clicked, and the time taken until the click returns, then until the window has processed
// the events the click left (layout and painting). The pastes of 32767 bytes are the most a
// classic edit field takes; the term field takes any length, measured at 1,000,000 bytes.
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

// A goal as the table writes it: "100 ms", "1 s".
std::string Milliseconds(double ms) {
  char text[32];
  if (ms >= 1000) {
    std::snprintf(text, sizeof text, "%g s", ms / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g ms", ms);
  }
  return text;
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

  struct TRow {
    kalvora::bench::TBenchTerm Paste;
    double ClickGoal;    // ms until the click returns, 0 for none
    double PaintedGoal;  // ms until painted, 0 for none
  };
  std::vector<TRow> rows;
  for (const kalvora::bench::TBenchTerm& paste : kalvora::bench::Pastes())
    rows.push_back({paste, 100, 0});
  rows.push_back(
      {{"paste 1*1+1*1+... (1,000,000 B)", kalvora::bench::MillionBytePaste()}, 0, 1000});

  for (const TRow& row : rows) {
    const kalvora::bench::TBenchTerm& paste = row.Paste;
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
    const auto goal = [](double limit) {
      return limit <= 0 ? std::string("-") : "< " + Milliseconds(limit);
    };
    const auto met = [](double value, double limit) {
      return limit <= 0 ? "-" : value < limit ? "yes" : "NO";
    };
    std::printf("window click\t%s\t%.1f ms\t-\t-\t%s\t%s\n", paste.Label.c_str(), ms,
                goal(row.ClickGoal).c_str(), met(ms, row.ClickGoal));
    std::printf("window click, until painted\t%s\t%.1f ms\t-\t-\t%s\t%s\n", paste.Label.c_str(),
                all, goal(row.PaintedGoal).c_str(), met(all, row.PaintedGoal));
  }
  return 0;
}
