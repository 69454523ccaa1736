/*
 * Builds a dialog that sums up recorded practice checks as text and as a stacked bar chart. The
 * constructor does all the gathering once: it lists the 14 dates, has Summarize count the entries
 * against them, and writes both texts from that one result, so chart and words cannot disagree.
 * The chart keeps its own list of days and redraws from it on each paint event. Nothing here
 * follows later checks; a fresh view has to be constructed to show them.
 */
#include "ui/progress_view.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace kalvora {

namespace {

// The legend and the bars both take their colours from these three, which keeps them matched.
const QColor kRight(46, 139, 87);    // right at the first check
const QColor kLater(150, 200, 110);  // right at a later check
const QColor kWrong(205, 55, 55);    // not (yet) right

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts of 2, 1 and 0 give "3 Aufgaben (Stufe 1: 2, Stufe 2: 1, Stufe 3: 0)"; only a total of
// exactly 1 takes the singular, so 0 reads "0 Aufgaben".
QString PerLevel(const std::array<int, 3>& counts) {
  int all = 0;
  for (const int count : counts)
    all += count;
  return QStringLiteral("%1 %2 (Stufe 1: %3, Stufe 2: %4, Stufe 3: %5)")
      .arg(all)
      .arg(all == 1 ? QStringLiteral("Aufgabe") : QStringLiteral("Aufgaben"))
      .arg(counts[0])
      .arg(counts[1])
      .arg(counts[2]);
}

// A date that does not parse as ISO gives an empty string. Day and month always have two digits
// here, unlike the shorter form under the bars.
QString DayName(const std::string& date) {
  return QDate::fromString(Utf8(date), Qt::ISODate).toString(QStringLiteral("dd.MM."));
}

}  // namespace

QString MistakeName(const TProgress::TMistake& mistake) {
  const std::string& reason = mistake.Reason;
  QString name;
  if (reason == "value") {
    name = QStringLiteral("Falsch gerechnet");
  } else if (reason == "order") {
    name = QStringLiteral("Falsche Reihenfolge");
  } else if (reason == "changed") {
    name = QStringLiteral("Wert verändert");
  } else if (reason == "unchanged") {
    name = QStringLiteral("Zeile nicht weitergerechnet");
  } else if (reason == "not-a-term") {
    name = QStringLiteral("Schreibfehler im Term");
  } else if (reason == "after-end") {
    name = QStringLiteral("Nach dem Ergebnis weitergerechnet");
  } else if (reason == "sign") {
    name = QStringLiteral("Vorzeichen");
  } else if (reason == "fault") {
    name = QStringLiteral("Division durch Null oder zu große Zahl");
  } else {
    // A reason without a branch above is shown as its raw text, so a new one stays visible until
    // it gets wording here.
    name = Utf8(reason);
  }
  // The rule, when there is one, follows whichever wording was chosen, as in "Vorzeichen: " and
  // then the rule.
  if (!mistake.Rule.empty()) name += QStringLiteral(": ") + Utf8(mistake.Rule);
  return name;
}

TDayChart::TDayChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Chart"));
}

void TDayChart::SetDays(std::vector<TProgress::TDay> days) {
  Days = std::move(days);
  // Only schedules a repaint, so this may be called before the chart is visible.
  update();
}

QSize TDayChart::sizeHint() const {
  return {420, 220};
}

void TDayChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  // Starts at 1 so that 14 days without tasks still give a scale of 0 to 1 and no division by zero
  // below.
  int most = 1;
  for (const TProgress::TDay& day : Days)
    most = std::max(most, day.RightFirst + day.RightLater + day.NotRight);
  // The plot between a legend above and the dates below, the scale on the left.
  const int left = metrics.horizontalAdvance(QString::number(most)) + 10;
  const QRect plot = rect().adjusted(left, line + 10, -6, -(line + 8));
  // With no room or no days only the background is painted; the slot width below divides by the
  // number of days.
  if (plot.width() <= 0 || plot.height() <= 0 || Days.empty()) return;

  painter.setPen(palette().color(QPalette::Text));
  int x = left;
  for (const auto& [colour, text] :
       {std::pair{kRight, QStringLiteral("beim ersten Prüfen richtig")},
        std::pair{kLater, QStringLiteral("später richtig")},
        std::pair{kWrong, QStringLiteral("noch nicht richtig")}}) {
    painter.fillRect(x, 4 + (line - 10) / 2, 10, 10, colour);
    painter.drawText(x + 14, 4, metrics.horizontalAdvance(text) + 2, line, Qt::AlignLeft, text);
    x += 14 + metrics.horizontalAdvance(text) + 16;
  }
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  painter.drawText(0, plot.top() - line / 2, left - 4, line, Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(most));
  painter.drawText(0, plot.bottom() - line / 2, left - 4, line, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("0"));

  // Each day gets an equal slot, empty days too, so a bar's position tells its date.
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(Days.size());
  // One less than the height, because a bar grows upward from plot.bottom(), the last row inside
  // the plot. With a height of 181 and a busiest day of 4 tasks, a task is 45 pixels.
  const double perTask = static_cast<double>(plot.height() - 1) / most;
  for (size_t i = 0; i < Days.size(); ++i) {
    const TProgress::TDay& day = Days[i];
    // The bar fills the middle 60 % of its slot: a slot of 28 pixels gives an offset of 5 and a
    // width of 16. Very narrow slots still get 2 pixels.
    const int x0 = plot.left() + static_cast<int>(slot * static_cast<double>(i) + slot * 0.2);
    const int width = std::max(2, static_cast<int>(slot * 0.6));
    const int right = static_cast<int>(day.RightFirst * perTask + 0.5);
    const int later = static_cast<int>(day.RightLater * perTask + 0.5);
    const int wrong = static_cast<int>(day.NotRight * perTask + 0.5);
    // Each segment starts where the one below ends. At 45 pixels a task, 2, 1 and 1 tasks give
    // heights of 90, 45 and 45.
    painter.fillRect(x0, plot.bottom() - right, width, right, kRight);
    painter.fillRect(x0, plot.bottom() - right - later, width, later, kLater);
    painter.fillRect(x0, plot.bottom() - right - later - wrong, width, wrong, kWrong);
    // Every other date, the last one (today) always.
    if ((Days.size() - 1 - i) % 2 == 0) {
      const QString date =
          QDate::fromString(Utf8(day.Date), Qt::ISODate).toString(QStringLiteral("d.M."));
      const int centre = plot.left() + static_cast<int>(slot * (static_cast<double>(i) + 0.5));
      painter.drawText(centre - 30, plot.bottom() + 4, 60, line, Qt::AlignHCenter, date);
    }
  }
}

TProgressView::TProgressView(QWidget* parent, int level, const std::vector<TRecordEntry>& entries,
                             QDate today, size_t skipped)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ProgressView"));
  setWindowTitle(QStringLiteral("Fortschritt"));
  std::vector<std::string> days;
  // Oldest first, today last: if today is the 20th, the list runs from the 7th to the 20th.
  for (int back = 13; back >= 0; --back)
    days.push_back(today.addDays(-back).toString(Qt::ISODate).toStdString());
  const TProgress progress = Summarize(entries, days);

  QString summary = QStringLiteral("Stufe %1\n\nHeute: %2\nInsgesamt: %3\n\n")
                        .arg(level)
                        .arg(PerLevel(progress.TodayPerLevel), PerLevel(progress.AllPerLevel));
  if (progress.Mistakes.empty()) {
    summary += QStringLiteral("Noch keine Fehler.");
  } else {
    summary += QStringLiteral("Häufigste Fehler:");
    // Takes the first three in the order Summarize returned them; nothing is sorted here.
    for (size_t i = 0; i < progress.Mistakes.size() && i < 3; ++i)
      summary += QStringLiteral("\n%1. %2 (%3-mal)")
                     .arg(i + 1)
                     .arg(MistakeName(progress.Mistakes[i]))
                     .arg(progress.Mistakes[i].Count);
  }
  if (skipped > 0)
    summary += skipped == 1 ? QStringLiteral(
                                  "\n\nEine Zeile deines Fortschritts ist beschädigt "
                                  "und fehlt hier.")
                            : QStringLiteral(
                                  "\n\n%1 Zeilen deines Fortschritts sind beschädigt "
                                  "und fehlen hier.")
                                  .arg(skipped);
  Summary = new QLabel(summary, this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Summary->setAccessibleName(QStringLiteral("Fortschritt"));
  Summary->setAccessibleDescription(summary);

  Chart = new TDayChart(this);
  Chart->SetDays(progress.Days);
  Chart->setAccessibleName(QStringLiteral("Aufgaben der letzten 14 Tage"));

  QString words = QStringLiteral("Die letzten 14 Tage:");
  bool any = false;
  for (const TProgress::TDay& day : progress.Days) {
    // Days without tasks are left out of the words, though the chart keeps their slots.
    if (day.RightFirst + day.RightLater + day.NotRight == 0) continue;
    any = true;
    words += QStringLiteral(
                 "\n%1 %2 beim ersten Prüfen richtig, %3 später richtig, %4 noch nicht "
                 "richtig")
                 .arg(DayName(day.Date))
                 .arg(day.RightFirst)
                 .arg(day.RightLater)
                 .arg(day.NotRight);
  }
  if (!any) words += QStringLiteral("\nnoch keine Aufgabe geprüft");
  Words = new QLabel(words, this);
  Words->setObjectName(QStringLiteral("Words"));
  Words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Words->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Words->setAccessibleName(QStringLiteral("Aufgaben der letzten 14 Tage in Worten"));
  Words->setAccessibleDescription(words);
  // The chart is only painted, so a screen reader gets its content from this text.
  Chart->setAccessibleDescription(words);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Set by hand, so the caption is German even when Qt's German texts are not installed.
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
  // The Close button has the reject role, so its click arrives as rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Summary, 0, 0, 1, 2);
  layout->addWidget(Chart, 1, 0);
  layout->addWidget(Words, 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  // Extra width goes to the chart's column; the words keep what they need.
  layout->setColumnStretch(0, 1);
}

}  // namespace kalvora
