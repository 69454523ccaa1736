#include "ui/sheet_pdf.h"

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
// nothing is cut.
QStringList Wrap(const QString& text, const QFontMetricsF& metrics, double width) {
  QStringList pieces;
  QString rest = text;
  while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
    qsizetype fit = 1;
    while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width)
      ++fit;
    const qsizetype blank = rest.lastIndexOf(u' ', fit);
    const qsizetype cut = blank > 0 ? blank + 1 : fit;
    pieces << rest.left(cut).trimmed();
    rest = rest.mid(cut);
  }
  pieces << rest;
  return pieces;
}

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
    std::vector<double> heights;
    for (const TSheetLine& line : layout) {
      heights.push_back(HeightOf(line));
      if (line.Kind == TSheetLineKind::Number && Footer.isEmpty())
        Footer = QString::fromStdString(line.Text);
    }
    // Once to count the pages for the footer, once to draw.
    Pages = Paginate(layout, heights, false);
    Paginate(layout, heights, true);
  }

 private:
  QPdfWriter& Writer;
  QPainter& Painter;
  const double Mm;  // device units per millimetre
  QFont Sans, Title, Mono, Key;
  double Width = 0, Height = 0;
  double Y = 0;  // top of the next line on the page
  int Page = 1, Pages = 1;
  QString Footer;  // the sheet's number

  // Lays the lines out on pages, drawing them when paint; returns the number of pages.
  int Paginate(const std::vector<TSheetLine>& layout, const std::vector<double>& heights,
               bool paint) {
    Page = 1;
    Y = 0;
    if (paint) DrawFooter();
    int group = -1;
    for (size_t i = 0; i < layout.size(); ++i) {
      const TSheetLine& line = layout[i];
      if (line.Kind == TSheetLineKind::NewPage) {
        NewPage(paint);
        group = line.Group;
        continue;
      }
      if (line.Group != group) {
        group = line.Group;
        double total = 0;
        for (size_t k = i; k < layout.size() && layout[k].Group == group; ++k)
          total += heights[k];
        if (Y + total > Height && total <= Height && Y > 0) NewPage(paint);
      }
      if (Y + heights[i] > Height && Y > 0) NewPage(paint);
      if (paint) DrawLine(line);
      Y += heights[i];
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

  double TextWidth(const TSheetLine& line) const {
    const bool indented =
        line.Kind == TSheetLineKind::Task || line.Kind == TSheetLineKind::Solution;
    return indented ? Width - kIndentMm * Mm : Width;
  }

  QStringList Pieces(const TSheetLine& line) const {
    const QFontMetricsF metrics(FontOf(line), &Writer);
    return Wrap(QString::fromStdString(line.Text), metrics, TextWidth(line));
  }

  double GapBefore(const TSheetLine& line) const {
    if (line.Kind == TSheetLineKind::Task) return kGroupGapMm * Mm;
    if (line.Kind == TSheetLineKind::Solution && !line.Label.empty()) return kGroupGapMm * Mm;
    if (line.Kind == TSheetLineKind::Number) return 1.0 * Mm;
    return 0;
  }

  double HeightOf(const TSheetLine& line) const {
    switch (line.Kind) {
      case TSheetLineKind::NewPage:
        return 0;
      case TSheetLineKind::Ruled:
        return kRuledMm * Mm;
      case TSheetLineKind::Fields:
        return kFieldsMm * Mm;
      default: {
        const QFontMetricsF metrics(FontOf(line), &Writer);
        double height = GapBefore(line) + Pieces(line).size() * metrics.lineSpacing();
        if (line.Kind == TSheetLineKind::Title || line.Kind == TSheetLineKind::KeyTitle)
          height += 3.0 * Mm;
        if (line.Kind == TSheetLineKind::Number) height += 3.0 * Mm;
        return height;
      }
    }
  }

  void DrawLine(const TSheetLine& line) {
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
    const QFont& font = FontOf(line);
    const QFontMetricsF metrics(font, &Writer);
    Painter.setFont(font);
    double baseline = Y + GapBefore(line) + metrics.ascent();
    const double x = TextWidth(line) < Width ? kIndentMm * Mm : 0;
    if (!line.Label.empty())
      Painter.drawText(QPointF(0, baseline), QString::fromStdString(line.Label));
    for (const QString& piece : Pieces(line)) {
      Painter.drawText(QPointF(x, baseline), piece);
      baseline += metrics.lineSpacing();
    }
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

bool WriteSheetPdf(const std::vector<TSheetLine>& layout, const std::string& path,
                   std::string& error) {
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
  QPdfWriter writer(QString::fromStdString(path));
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
    error = "Die Datei kann nicht geschrieben werden.";
    return false;
  }
  TSheetPainter(writer, painter).Draw(layout);
  if (!painter.end()) {
    error = "Die Datei kann nicht geschrieben werden.";
    return false;
  }
  return true;
}

extern "C" __attribute__((visibility("default"))) bool kalvora_write_sheet_pdf(
    const std::vector<TSheetLine>& layout, const std::string& path, std::string& error) {
  return WriteSheetPdf(layout, path, error);
}

}  // namespace kalvora
