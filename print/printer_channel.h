// The printer text channel on Qt PrintSupport: plain text lines laid out on the pages of
// a job on the default printer, with no dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/print_steps.h"

namespace kalvora {

// Page layout of the printed text.
inline constexpr double kPrintMarginMm = 20.0;    // on all four sides
inline constexpr double kPrintFontPoints = 10.0;  // monospace, regular
inline constexpr const char* kPrintJobName = "Kalvora";

// Shown in the message box when printing cannot start.
inline constexpr const char* kNoPrinterText =
    "Es ist kein Drucker eingerichtet, oder der Druckdienst ist nicht erreichbar.";
inline constexpr const char* kNoDefaultPrinterText =
    "Kein Standarddrucker eingerichtet. Bitte lege einen Drucker als Standarddrucker fest.";

// Lines that do not fit the width of the page are wrapped, never cut; a full page is
// followed by a new one. Needs a QGuiApplication.
class TQtPrinterChannel final : public TPrinterChannel {
 public:
  TQtPrinterChannel();
  ~TQtPrinterChannel() override;
  TQtPrinterChannel(const TQtPrinterChannel&) = delete;
  TQtPrinterChannel& operator=(const TQtPrinterChannel&) = delete;

  void Bind() override;
  void Open() override;
  void WriteLine(const std::string& line) override;
  void Close() override;

 private:
  struct TJob;
  std::unique_ptr<TJob> Job;  // set while the channel is open
};

// The whole of the print button's work: prints `lines` (the step display) on the default
// printer. Input/output errors sound `beep`; any other failure is thrown with a German
// message for the window's error handler.
void PrintStepDisplay(const std::vector<std::string>& lines, const std::function<void()>& beep);

// The channel is built into the print module (kalvora_print.so), which the window loads on
// its first print: Qt's print support and the print system's libraries then cost nothing
// at start-up. The module's one exported function is PrintStepDisplay under this name.
inline constexpr const char* kPrintModuleEntry = "kalvora_print_step_display";
using TPrintModuleEntry = void (*)(const std::vector<std::string>& lines,
                                   const std::function<void()>& beep);

}  // namespace kalvora
