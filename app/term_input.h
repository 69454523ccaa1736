// The files and the standard input that kalvora-term reads, as streams of lines: a line at a
// time as it comes, so that an endless input is answered as it goes and a huge one never
// sits in memory whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/text_lines.h"

namespace kalvora {

// A file opened for reading, or standard input; closed (a file) with the object.
class TInputFile {
 public:
  // Opens path; Error() says why when it cannot be opened.
  explicit TInputFile(const std::string& path);
  // Standard input, named «standard input» in messages.
  static TInputFile StandardInput();
  // A descriptor opened for reading elsewhere, named name in messages; closed with the object.
  static TInputFile Adopt(int fd, std::string name);
  ~TInputFile();
  TInputFile(TInputFile&& other) noexcept;
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;
  TInputFile& operator=(TInputFile&&) = delete;

  bool IsOpen() const { return Fd >= 0; }
  const std::string& Name() const { return Path; }
  const std::string& Error() const { return Reason; }

  // A source for TLineReader that throws TReadError with the system's reason. With
  // flushOutput, standard output is flushed before each read, so that every answer to the
  // lines read so far is out before the program waits for more, and TOutputFailed is
  // thrown once it cannot be written (app/term_output.h).
  TLineReader::TRead Source(bool flushOutput = false);

  // Back to the start of a regular file, for a second reading; false for anything else (a
  // pipe, a terminal, a device), which cannot be read twice.
  bool Rewind();

 private:
  TInputFile(int fd, std::string name, bool own);
  int Fd = -1;
  bool Own = true;
  std::string Path;
  std::string Reason;
};

// The lines of a whole text file as UTF-8: a file that is not UTF-8 is read as Latin-1
// (from a file that cannot be read twice, each line that is not); a line too long to be read
// as its LongLineStart. With notText, a file that is no text (TNotText) is read no further,
// and notText says why. Throws TReadError.
std::vector<std::string> ReadTextLines(TInputFile& file, TNotText* notText = nullptr);

// Whether every line of a regular file is UTF-8 (true for anything that cannot be read
// twice, of which nothing can be known before its lines are read); the file is then at its
// start again. Throws TReadError.
bool KnownUtf8(TInputFile& file);

// Says on standard error, after the answers so far, that name cannot be read and why;
// kExitUsage.
int Unreadable(const std::string& name, const std::string& reason);

// Whether two paths name one file, written differently or through a link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kalvora
