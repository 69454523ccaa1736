// Printing the step display behind the "&Drucken" button, free of Qt: the sequence of
// channel operations and which failures it swallows. The channel that puts the text on
// paper is printer_channel.h; the tests drive this code with a channel of their own.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalvora {

// An input/output failure of the channel. PrintSteps catches it and beeps once.
class TPrintIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the printing facility itself (no default printer, a job already running,
// an unusable printer). It is not caught: its German message ends up in a message box.
class TPrintFacilityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text channel to the default printer. Texts are UTF-8.
class TPrinterChannel {
 public:
  virtual ~TPrinterChannel() = default;
  // Binds the channel to the printer; no job yet.
  virtual void Bind() = 0;
  // Starts a print job on the default printer, without a dialog.
  virtual void Open() = 0;
  // Writes one line followed by a line break.
  virtual void WriteLine(const std::string& line) = 0;
  // Ends the job and hands it to the printer.
  virtual void Close() = 0;
};

inline constexpr const char* kPrintHeading = "Termvereinfachung:";

// One click of the print button: an empty line, the heading, an empty line, then every
// line of the step display in order. Any failure to bind the channel propagates. After
// that, an input/output error ends the document (closing the channel if it is open) and
// sounds `beep` once; no message. Any other exception propagates, after the channel has
// been closed if it was open.
void PrintSteps(TPrinterChannel& channel, const std::vector<std::string>& lines,
                const std::function<void()>& beep);

}  // namespace kalvora
