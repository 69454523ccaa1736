#include "print/sheet_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace kalvora {

namespace {

constexpr double kMarginMm = 18.0;
constexpr double kRuledMm = 8.5;     // a ruled line: room for one handwritten step
constexpr double kIndentMm = 12.0;   // where a task and its steps begin, after "12."
constexpr double kGroupGapMm = 3.0;  // before a task, and before a task's solution
constexpr double kFieldsMm = 14.0;   // the row of Name, Klasse, Datum
constexpr double kFooterMm = 6.0;    // below the last line: the sheet's number and the page

// The pieces of text that fit width, broken after the last blank that fits, else anywhere:
// nothing is cut. Each piece is found by doubling and then halving its length, so that a
// long line costs a few measurements of each piece rather than of the rest of the line.
QStringList Wrap(const QString& text, const QFontMetricsF& metrics, double width) {
  const QStringView all(text);
  const auto fits = [&](qsizetype start, qsizetype length) {
    return metrics.horizontalAdvance(all.mid(start, length).toString()) <= width;
  };
  QStringList pieces;
  qsizetype start = 0;
  for (;;) {
    const qsizetype rest = all.size() - start;
    qsizetype fit = 1, tooLong = 2;  // fit fits (or is one character), tooLong does not
    while (tooLong <= rest && fits(start, tooLong)) {
      fit = tooLong;
      tooLong *= 2;
    }
    if (tooLong > rest) {
      if (fits(start, rest)) break;
      tooLong = rest;
    }
    while (tooLong - fit > 1) {
      const qsizetype middle = fit + (tooLong - fit) / 2;
      (fits(start, middle) ? fit : tooLong) = middle;
    }
    const qsizetype blank = all.mid(start, fit + 1).lastIndexOf(u' ');
    const qsizetype cut = blank > 0 ? blank + 1 : fit;
    pieces << all.mid(start, cut).trimmed().toString();
    start += cut;
  }
  pieces << all.mid(start).toString();
  return pieces;
}

// One row of the page: a piece of a line's text, or a ruled line, or the fields.
struct TRow {
  const TSheetLine* Line = nullptr;
  QString Text;        // the piece of the line's text
  bool First = false;  // the line's first row: it carries the label and the gap above
  double Height = 0;
};

class TSheetPainter {
 public:
  TSheetPainter(QPdfWriter& writer, QPainter& painter)
      : Writer(writer), Painter(painter), Mm(writer.resolution() / 25.4) {
    Sans = QFont(QStringLiteral("DejaVu Sans"));
    Sans.setStyleHint(QFont::SansSerif);
    Sans.setPointSizeF(11);
    Title = Sans;
    Title.setPointSizeF(16);
    Title.setBold(true);
    Mono = QFont(QStringLiteral("DejaVu Sans Mono"));
    Mono.setStyleHint(QFont::Monospace);
    Mono.setFixedPitch(true);
    Mono.setPointSizeF(12);
    Key = Mono;
    Key.setPointSizeF(10.5);
    Width = Painter.viewport().width();
    Height = Painter.viewport().height() - kFooterMm * Mm;
  }

  void Draw(const std::vector<TSheetLine>& layout) {
    std::vector<TRow> rows;
    for (const TSheetLine& line : layout) {
      AddRows(line, rows);
      if (line.Kind == TSheetLineKind::Number && Footer.isEmpty())
        Footer = QString::fromStdString(line.Text);
    }
    // Once to count the pages for the footer, once to draw.
    Pages = Paginate(rows, false);
    Paginate(rows, true);
  }

 private:
  QPdfWriter& Writer;
  QPainter& Painter;
  const double Mm;  // device units per millimetre
  QFont Sans, Title, Mono, Key;
  double Width = 0, Height = 0;
  double Y = 0;  // top of the next row on the page
  int Page = 1, Pages = 1;
  QString Footer;  // the sheet's number

  const QFont& FontOf(const TSheetLine& line) const {
    switch (line.Kind) {
      case TSheetLineKind::Title:
      case TSheetLineKind::KeyTitle:
        return Title;
      case TSheetLineKind::Task:
        return Mono;
      case TSheetLineKind::Solution:
        return Key;
      default:
        return Sans;
    }
  }

  static bool Indented(const TSheetLine& line) {
    return line.Kind == TSheetLineKind::Task || line.Kind == TSheetLineKind::Solution;
  }

  double GapBefore(const TSheetLine& line) const {
    if (line.Kind == TSheetLineKind::Task) return kGroupGapMm * Mm;
    if (line.Kind == TSheetLineKind::Solution && !line.Label.empty()) return kGroupGapMm * Mm;
    if (line.Kind == TSheetLineKind::Number) return 1.0 * Mm;
    return 0;
  }

  double GapAfter(const TSheetLine& line) const {
    const bool heading = line.Kind == TSheetLineKind::Title ||
                         line.Kind == TSheetLineKind::KeyTitle ||
                         line.Kind == TSheetLineKind::Number;
    return heading ? 3.0 * Mm : 0;
  }

  void AddRows(const TSheetLine& line, std::vector<TRow>& rows) const {
    switch (line.Kind) {
      case TSheetLineKind::NewPage:
        rows.push_back({&line, {}, true, 0});
        return;
      case TSheetLineKind::Ruled:
        rows.push_back({&line, {}, true, kRuledMm * Mm});
        return;
      case TSheetLineKind::Fields:
        rows.push_back({&line, {}, true, kFieldsMm * Mm});
        return;
      default:
        break;
    }
    const QFontMetricsF metrics(FontOf(line), &Writer);
    const QStringList pieces = Wrap(QString::fromStdString(line.Text), metrics,
                                    Indented(line) ? Width - kIndentMm * Mm : Width);
    for (qsizetype k = 0; k < pieces.size(); ++k) {
      double height = metrics.lineSpacing();
      if (k == 0) height += GapBefore(line);
      if (k + 1 == pieces.size()) height += GapAfter(line);
      rows.push_back({&line, pieces[k], k == 0, height});
    }
  }

  // Lays the rows out on pages, drawing them when paint; returns the number of pages. A
  // group goes to a fresh page when it does not fit the rest of this one but fits a page.
  int Paginate(const std::vector<TRow>& rows, bool paint) {
    Page = 1;
    Y = 0;
    if (paint) DrawFooter();
    int group = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TRow& row = rows[i];
      if (row.Line->Kind == TSheetLineKind::NewPage) {
        NewPage(paint);
        group = row.Line->Group;
        continue;
      }
      if (row.Line->Group != group) {
        group = row.Line->Group;
        double total = 0;
        for (size_t k = i; k < rows.size() && rows[k].Line->Group == group; ++k)
          total += rows[k].Height;
        if (Y > 0 && Y + total > Height && total <= Height) NewPage(paint);
      }
      if (Y > 0 && Y + row.Height > Height) NewPage(paint);
      if (paint) DrawRow(row);
      Y += row.Height;
    }
    return Page;
  }

  void NewPage(bool paint) {
    ++Page;
    Y = 0;
    if (!paint) return;
    Writer.newPage();
    DrawFooter();
  }

  // "Nummer: S · Seite p von n" at the foot of the page, so that loose pages find their sheet.
  void DrawFooter() {
    QFont font = Sans;
    font.setPointSizeF(8);
    const QFontMetricsF metrics(font, &Writer);
    Painter.setFont(font);
    Painter.setPen(QColor(90, 90, 90));
    const QString text = (Footer.isEmpty() ? QString() : Footer + QStringLiteral(" · ")) +
                         QStringLiteral("Seite %1 von %2").arg(Page).arg(Pages);
    Painter.drawText(QPointF(Width - metrics.horizontalAdvance(text), Height + kFooterMm * Mm),
                     text);
  }

  void DrawRow(const TRow& row) {
    const TSheetLine& line = *row.Line;
    if (line.Kind == TSheetLineKind::Ruled) {
      const double y = Y + kRuledMm * Mm - 0.5 * Mm;
      Painter.setPen(QPen(QColor(150, 150, 150), 0.25 * Mm));
      Painter.drawLine(QPointF(kIndentMm * Mm, y), QPointF(Width, y));
      return;
    }
    Painter.setPen(QPen(Qt::black, 0.3 * Mm));
    if (line.Kind == TSheetLineKind::Fields) {
      DrawFields();
      return;
    }
    const QFontMetricsF metrics(FontOf(line), &Writer);
    Painter.setFont(FontOf(line));
    const double baseline = Y + (row.First ? GapBefore(line) : 0) + metrics.ascent();
    if (row.First && !line.Label.empty())
      Painter.drawText(QPointF(0, baseline), QString::fromStdString(line.Label));
    Painter.drawText(QPointF(Indented(line) ? kIndentMm * Mm : 0, baseline), row.Text);
  }

  // "Name: ______  Klasse: ____  Datum: _____" on one row, the lines to write on.
  void DrawFields() {
    const double shares[] = {0.5, 0.2, 0.3};
    const QFontMetricsF metrics(Sans, &Writer);
    Painter.setFont(Sans);
    const double baseline = Y + kFieldsMm * Mm - 3.0 * Mm;
    double x = 0;
    for (size_t i = 0; i < std::size(kSheetFields); ++i) {
      const QString label = QString::fromUtf8(kSheetFields[i]) + u':';
      Painter.drawText(QPointF(x, baseline), label);
      const double start = x + metrics.horizontalAdvance(label) + 1.5 * Mm;
      const double end = x + shares[i] * Width - 4.0 * Mm;
      Painter.drawLine(QPointF(start, baseline + 0.8 * Mm), QPointF(end, baseline + 0.8 * Mm));
      x += shares[i] * Width;
    }
  }
};

// kalvora-term's standard error is read by scripts: Qt's notes on the platform (no runtime
// directory, say) stay out of it; only real failures go there.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "kalvora-term: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

bool WriteSheetPdf(const std::vector<TSheetLine>& layout, std::string& pdf, std::string& error) {
  qInstallMessageHandler(QuietMessages);
  // Fonts need a QGuiApplication. The offscreen platform needs no display; named on the
  // command line, it wins over QT_QPA_PLATFORM.
  std::unique_ptr<QGuiApplication> app;
  if (!QCoreApplication::instance()) {
    static int argc = 3;
    static char name[] = "kalvora-term", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Made in memory: the caller writes the file whole or not at all.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                   QPageLayout::Millimeter));
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("Kalvora"));
  for (const TSheetLine& line : layout) {
    if (line.Kind == TSheetLineKind::Title) {
      writer.setTitle(QString::fromStdString(line.Text));
      break;
    }
  }
  QPainter painter;
  if (!painter.begin(&writer)) {
    error = "cannot write the file";
    return false;
  }
  TSheetPainter(writer, painter).Draw(layout);
  if (!painter.end()) {
    error = "cannot write the file";
    return false;
  }
  pdf.assign(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
  return true;
}

extern "C" __attribute__((visibility("default"))) bool kalvora_write_sheet_pdf(
    const std::vector<TSheetLine>& layout, std::string& pdf, std::string& error) {
  return WriteSheetPdf(layout, pdf, error);
}

}  // namespace kalvora
