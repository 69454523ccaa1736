/*
 * Turns laid-out sheets into PDF bytes held in memory, one string per document. WriteSheetPdfs
 * sets up Qt, measures text on a probe writer, lets the caller's layout function place the items
 * using those widths, and then has each document drawn in turn. Measuring and drawing share one
 * set of fonts and one resolution, so a width given to the layout matches what lands on the page.
 * Item positions and sizes are in millimetres and become device pixels only when an item is drawn.
 */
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
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>

namespace kalvora {

namespace {

constexpr double kMmPerInch = 25.4;
// Dots per inch for the probe and for every document writer. At 600, one millimetre is 600 / 25.4,
// about 23.6 pixels; a writer with another resolution would put text and lines at the wrong scale.
constexpr int kResolution = 600;

QFont FontOf(TSheetFont which) {
  const TSheetFontStyle& style = SheetFontStyle(which);
  QFont font(style.Mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
  font.setStyleHint(style.Mono ? QFont::Monospace : QFont::SansSerif);
  font.setFixedPitch(style.Mono);
  font.setBold(style.Bold);
  font.setPointSizeF(style.Points);
  return font;
}

// The sheet's fonts measured and drawn on a device of the PDF's resolution.
class TSheetFonts {
 public:
  // Font i belongs to the TSheetFont of value i, because lookups index both vectors by the enum's
  // value. The metrics are bound to the device, so they come out in its pixels, not the screen's.
  explicit TSheetFonts(QPaintDevice* device) {
    for (size_t i = 0; i < std::size(kSheetFonts); ++i) {
      Fonts.push_back(FontOf(static_cast<TSheetFont>(i)));
      Metrics.emplace_back(Fonts.back(), device);
    }
  }

  const QFont& Font(TSheetFont which) const { return Fonts[static_cast<size_t>(which)]; }
  const QFontMetricsF& Metric(TSheetFont which) const {
    return Metrics[static_cast<size_t>(which)];
  }

  // Converts the advance from pixels to millimetres: 1200 pixels give 1200 * 25.4 / 600 = 50.8 mm.
  double WidthMm(TSheetFont which, std::string_view text) const {
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return Metric(which).horizontalAdvance(string) * kMmPerInch / kResolution;
  }

 private:
  std::vector<QFont> Fonts;
  std::vector<QFontMetricsF> Metrics;
};

void DrawItem(QPainter& painter, const TSheetFonts& fonts, const TSheetItem& item) {
  constexpr double kMm = kResolution / kMmPerInch;
  const double x = item.X * kMm, top = item.Y * kMm, height = item.Height * kMm;
  // An item without text is a horizontal line, drawn 0.5 mm above the bottom of its box: with Y
  // 100 and Height 8 it lies at 107.5 mm.
  if (item.Text.empty()) {
    const bool room = item.Role == TSheetRole::Room || item.Role == TSheetRole::RowRule;
    painter.setPen(room ? QPen(QColor(150, 150, 150), 0.25 * kMm) : QPen(Qt::black, 0.3 * kMm));
    const double y = top + height - 0.5 * kMm;
    painter.drawLine(QPointF(x, y), QPointF(x + item.Width * kMm, y));
    return;
  }
  const bool quiet = item.Role == TSheetRole::Footer || item.Role == TSheetRole::CodeLabel;
  painter.setPen(quiet ? QColor(90, 90, 90) : QColor(Qt::black));
  painter.setFont(fonts.Font(item.Font));
  const QFontMetricsF& metrics = fonts.Metric(item.Font);
  // drawText takes the baseline, not the top. Ascent plus descent is centred in the box, and the
  // ascent then leads down to the baseline.
  const double baseline =
      top + (height - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
  painter.drawText(QPointF(x, baseline), QString::fromStdString(item.Text));
}

bool WriteDocument(const TSheetDocument& document, const TSheetFonts& fonts, std::string& pdf,
                   std::string& error) {
  // Made in memory: the caller writes the file whole or not at all.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // Layout and resolution are set before the painter begins, since they fix the first page and its
  // coordinates. Item positions count from the corner inside the margins.
  writer.setPageLayout(QPageLayout(
      QPageSize(QPageSize::A4), document.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(kSheetMarginXMm, kSheetMarginYMm, kSheetMarginXMm, kSheetMarginYMm),
      QPageLayout::Millimeter));
  writer.setResolution(kResolution);
  writer.setCreator(QStringLiteral("Kalvora"));
  writer.setTitle(QString::fromStdString(document.Title));
  QPainter painter;
  if (!painter.begin(&writer)) {
    error = "cannot write the file";
    return false;
  }
  for (size_t p = 0; p < document.Pages.size(); ++p) {
    // Beginning the painter already opens the first page, so only later ones are requested.
    if (p > 0) writer.newPage();
    for (const TSheetItem& item : document.Pages[p].Items)
      DrawItem(painter, fonts, item);
  }
  // Ending the painter completes the PDF in the buffer; the bytes are copied only after that.
  if (!painter.end()) {
    error = "cannot write the file";
    return false;
  }
  pdf.assign(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
  return true;
}

// kalvora-term's standard error is read by scripts: Qt's notes on the platform (no runtime
// directory, say) stay out of it; only real failures go there.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "kalvora-term: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

bool WriteSheetPdfs(const TSheetLayoutMaker& make, std::vector<std::string>& pdfs,
                    std::string& error) {
  qInstallMessageHandler(QuietMessages);
  // Fonts need a QGuiApplication. The offscreen platform needs no display; named on the
  // command line, it wins over QT_QPA_PLATFORM.
  std::unique_ptr<QGuiApplication> app;
  // An application that already exists is used as it is. One made here is declared before the
  // probe and the fonts, so it is destroyed after them.
  if (!QCoreApplication::instance()) {
    // Static because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 3;
    static char name[] = "kalvora-term", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Text is measured on a writer of the same resolution as the ones that draw it.
  QBuffer probeBuffer;
  probeBuffer.open(QIODevice::WriteOnly);
  QPdfWriter probe(&probeBuffer);
  probe.setResolution(kResolution);
  const TSheetFonts fonts(&probe);
  // The measuring function refers to the local fonts, so make may call it only while it runs.
  const std::vector<TSheetDocument> documents =
      make([&fonts](TSheetFont font, std::string_view text) { return fonts.WidthMm(font, text); });
  pdfs.assign(documents.size(), std::string());
  for (size_t i = 0; i < documents.size(); ++i) {
    // The first failure stops the work: earlier entries of pdfs hold finished documents, this one
    // and the later ones stay empty.
    if (!WriteDocument(documents[i], fonts, pdfs[i], error)) return false;
  }
  return true;
}

extern "C" __attribute__((visibility("default"))) bool kalvora_write_sheet_pdfs(
    const TSheetLayoutMaker& make, std::vector<std::string>& pdfs, std::string& error) {
  return WriteSheetPdfs(make, pdfs, error);
}

}  // namespace kalvora
