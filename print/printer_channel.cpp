#include "print/printer_channel.h"

#include <algorithm>
#include <type_traits>

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <cups/cups.h>

namespace kalvora {

struct TQtPrinterChannel::TJob {
  QPrinter Printer;
  QPainter Painter;
  QFont Font;
  double LineHeight = 0;
  double PageWidth = 0;  // printable area, in device pixels
  double PageHeight = 0;
  double Top = 0;  // of the next line on the current page

  explicit TJob(const QPrinterInfo& info) : Printer(info, QPrinter::HighResolution) {}
};

namespace {

QFont PrintFont() {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("Courier New"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(kPrintFontPoints);
  return font;
}

}  // namespace

TQtPrinterChannel::TQtPrinterChannel() = default;

TQtPrinterChannel::~TQtPrinterChannel() {
  // Only reached open when a close never happened: drop the job rather than print half.
  if (Job && Job->Painter.isActive()) {
    Job->Printer.abort();
    Job->Painter.end();
  }
}

void TQtPrinterChannel::Bind() {
  // Binding is cheap on purpose: the printer is looked up when the job starts, so a
  // change of the default printer between clicks is seen.
  if (Job) throw TPrintFacilityError("Es läuft bereits ein Druckauftrag.");
}

void TQtPrinterChannel::Open() {
  if (Job) throw TPrintFacilityError("Es läuft bereits ein Druckauftrag.");
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    throw TPrintFacilityError(
        QPrinterInfo::availablePrinterNames().isEmpty() ? kNoPrinterText : kNoDefaultPrinterText);
  }

  auto job = std::make_unique<TJob>(info);
  QPrinter& printer = job->Printer;
  if (!printer.isValid()) {
    throw TPrintFacilityError(QStringLiteral("Der Standarddrucker „%1“ ist nicht verwendbar.")
                                  .arg(info.printerName())
                                  .toStdString());
  }
  printer.setDocName(QString::fromUtf8(kPrintJobName));
  printer.setCreator(QString::fromUtf8(kPrintJobName));
  // The paper the printer is set up for; A4 when it names none.
  if (const QPageSize paper = info.defaultPageSize(); paper.isValid()) printer.setPageSize(paper);
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
                         QPageLayout::Millimeter);

  if (!job->Painter.begin(&printer)) {
    throw TPrintIoError("Der Druckauftrag konnte nicht begonnen werden.");
  }
  job->Font = QFont(PrintFont(), &printer);
  job->Painter.setFont(job->Font);
  job->Painter.setPen(Qt::black);
  const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
  job->PageWidth = area.width();
  job->PageHeight = area.height();
  job->LineHeight = QFontMetricsF(job->Font, &printer).lineSpacing();
  Job = std::move(job);
}

void TQtPrinterChannel::WriteLine(const std::string& line) {
  if (!Job) throw TPrintIoError("Der Drucker ist nicht geöffnet.");
  TJob& job = *Job;

  // Lay the line out into as many printed lines as the page width needs. Breaks go after
  // blanks where possible, anywhere otherwise; the blanks stay in the text.
  QTextLayout layout(QString::fromUtf8(line), job.Font, &job.Printer);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) break;
    textLine.setLineWidth(job.PageWidth);
    textLine.setPosition(QPointF(0, 0));
  }
  layout.endLayout();

  // An empty line still takes its place on the page.
  const int count = std::max(layout.lineCount(), 1);
  for (int i = 0; i < count; ++i) {
    if (job.Top > 0 && job.Top + job.LineHeight > job.PageHeight) {
      if (!job.Printer.newPage())
        throw TPrintIoError("Eine neue Seite konnte nicht begonnen werden.");
      job.Top = 0;
    }
    if (i < layout.lineCount()) layout.lineAt(i).draw(&job.Painter, QPointF(0, job.Top));
    job.Top += job.LineHeight;
  }
}

void TQtPrinterChannel::Close() {
  if (!Job) throw TPrintIoError("Der Drucker ist nicht geöffnet.");
  std::unique_ptr<TJob> job = std::move(Job);
  // Ending the painter hands the finished document to CUPS, on this thread, without telling
  // whether CUPS took it (a queue that rejects jobs, a daemon gone meanwhile); CUPS keeps
  // the outcome of the thread's last request.
  const bool ended = job->Painter.end();
  if (!ended || job->Printer.printerState() == QPrinter::Error) {
    throw TPrintIoError("Der Druckauftrag konnte nicht abgeschlossen werden.");
  }
  if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw TPrintIoError(std::string("Der Drucker hat den Auftrag nicht angenommen: ") +
                        cupsLastErrorString());
  }
}

void PrintStepDisplay(const std::vector<std::string>& lines, const std::function<void()>& beep) {
  TQtPrinterChannel channel;
  PrintSteps(channel, lines, beep);
}

}  // namespace kalvora

// The module's entry, found by name (kPrintModuleEntry); checked against its type here.
extern "C" __attribute__((visibility("default"))) void kalvora_print_step_display(
    const std::vector<std::string>& lines, const std::function<void()>& beep) {
  kalvora::PrintStepDisplay(lines, beep);
}
static_assert(std::is_same_v<decltype(&kalvora_print_step_display), kalvora::TPrintModuleEntry>);
