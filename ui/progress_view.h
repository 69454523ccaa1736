// The «Fortschritt» view: the level, the tasks of today and of all days by level, the most
// frequent mistakes, and a bar chart of the tasks of the last 14 days (right and wrong), with
// the same in words beside it for screen readers.
#pragma once

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "practice/record.h"

namespace kalvora {

// The bar chart: one bar per day, right tasks below, wrong ones on top.
class TDayChart : public QWidget {
  Q_OBJECT
 public:
  explicit TDayChart(QWidget* parent);
  void SetDays(std::vector<TProgress::TDay> days);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TProgress::TDay> Days;
};

class TProgressView : public QDialog {
  Q_OBJECT
 public:
  // today: the last of the 14 days shown.
  // skipped: lines of the record that could not be read, said below the summary.
  TProgressView(QWidget* parent, int level, const std::vector<TRecordEntry>& entries, QDate today,
                size_t skipped = 0);

  QLabel* Summary;  // level, tasks, mistakes
  TDayChart* Chart;
  QLabel* Words;  // the chart in words
};

// The words the view uses for a mistake's reason ("order": «Reihenfolge der Rechnungen»).
QString MistakeName(const TProgress::TMistake& mistake);

}  // namespace kalvora
