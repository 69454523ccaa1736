#include "print/print_steps.h"

namespace kalvora {

namespace {

// Writes the whole document; the first failing write ends it.
void WriteDocument(TPrinterChannel& channel, const std::vector<std::string>& lines) {
  channel.WriteLine("");
  channel.WriteLine(kPrintHeading);
  channel.WriteLine("");
  for (const std::string& line : lines)
    channel.WriteLine(line);
}

}  // namespace

void PrintSteps(TPrinterChannel& channel, const std::vector<std::string>& lines,
                const std::function<void()>& beep) {
  // Binding lies outside the region whose input/output errors are caught.
  channel.Bind();

  try {
    channel.Open();
  } catch (const TPrintIoError&) {
    beep();
    return;
  }

  bool ioFailed = false;
  try {
    WriteDocument(channel, lines);
  } catch (const TPrintIoError&) {
    ioFailed = true;
  } catch (...) {
    // Another kind of failure goes on to the window's error handler, but the job is
    // ended first. A failing close must not replace the failure being reported.
    try {
      channel.Close();
    } catch (...) {
    }
    throw;
  }

  try {
    channel.Close();
  } catch (const TPrintIoError&) {
    ioFailed = true;
  }
  // Reached only when nothing but input/output errors happened: at most one beep.
  if (ioFailed) beep();
}

}  // namespace kalvora
