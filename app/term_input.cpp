/*
 * Wraps a descriptor as a byte source for TLineReader and builds the reading of whole texts and of
 * terms on it. Text files are read in two passes: KnownUtf8 runs through the file and rewinds it,
 * then ReadTextLines decodes it by that answer. Failed reads travel as TReadError; ForEachTerm
 * turns them into a message and an exit status, while ReadTextLines leaves them to its caller.
 */
#include "app/term_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "app/term_commands.h"
#include "app/term_exit.h"
#include "app/term_output.h"
#include "teacher/grade.h"

namespace kalvora {

TInputFile::TInputFile(const std::string& path) : Path(path) {
  Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) Reason = std::strerror(errno);
}

TInputFile::TInputFile(int fd, std::string name, bool own)
    : Fd(fd), Own(own), Path(std::move(name)) {}

TInputFile TInputFile::StandardInput() {
  return TInputFile(STDIN_FILENO, "standard input", false);
}

TInputFile TInputFile::Adopt(int fd, std::string name) {
  return TInputFile(fd, std::move(name), true);
}

// The source is left with -1, so that only one of the two destructors closes the descriptor.
TInputFile::TInputFile(TInputFile&& other) noexcept
    : Fd(std::exchange(other.Fd, -1)),
      Own(other.Own),
      Path(std::move(other.Path)),
      Reason(std::move(other.Reason)) {}

TInputFile::~TInputFile() {
  if (Fd >= 0 && Own) close(Fd);
}

TLineReader::TRead TInputFile::Source(bool flushOutput) {
  // The function copies the descriptor's number, not its ownership: an owning TInputFile must
  // outlive every reader made from it.
  return [fd = Fd, flushOutput](char* buffer, size_t size) -> size_t {
    if (flushOutput) {
      std::cout.flush();
      if (OutputFailed()) throw TOutputFailed();
    }
    for (;;) {
      const ssize_t got = read(fd, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      // A signal that interrupts the read is no failure, so the read is tried again; 0 bytes, the
      // end of input, is returned above like any count.
      if (errno != EINTR) throw TReadError(std::strerror(errno));
    }
  };
}

bool TInputFile::Rewind() {
  struct stat info {};
  if (fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return lseek(Fd, 0, SEEK_SET) == 0;
}

bool KnownUtf8(TInputFile& file) {
  if (!file.Rewind()) return true;
  // Bytes that are no text need not be read to their end: the second reading refuses them.
  TLineReader reader(file.Source(), {.StopAtNoText = true});
  TInputLine line;
  while (reader.Next(line)) {
  }
  // Both passes share one file offset; without this the second reader would start where the first
  // stopped.
  file.Rewind();
  return reader.AllUtf8();
}

std::vector<std::string> ReadTextLines(TInputFile& file, TNotText* notText) {
  const bool latin1 = !KnownUtf8(file);
  TLineReader reader(file.Source(), {.StopAtNoText = notText != nullptr});
  std::vector<std::string> lines;
  TInputLine line;
  while ((!notText || reader.NotText() == TNotText::Text) && reader.Next(line)) {
    // One line that is not UTF-8 makes every line of a regular file Latin-1; from a pipe latin1 is
    // false and AsUtf8 decides line by line.
    std::string text = latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text);
    lines.push_back(line.TooLong() ? LongLineStart(text) : std::move(text));
  }
  if (notText) {
    *notText = reader.NotText();
    // Lines taken before the file proved to be no text are dropped, so the caller never gets half
    // a file.
    if (*notText != TNotText::Text) lines.clear();
  }
  return lines;
}

int Unreadable(const std::string& name, const std::string& reason) {
  std::cout.flush();
  std::cerr << "kalvora-term: cannot read " << name << ": " << reason << '\n';
  return kExitUsage;
}

int ForEachTerm(const std::string& term, const std::function<int(const std::string&)>& handle) {
  if (term != "-") return handle(term);
  TInputFile input = TInputFile::StandardInput();
  int status = kExitOk;
  try {
    // The lines as they stand (a carriage return is part of the term), each one read as it
    // comes, none of them kept beyond the longest a term may be.
    TLineReader reader(input.Source(true), {.Raw = true});
    TInputLine line;
    for (uint64_t number = 1; reader.Next(line); ++number) {
      if (!line.TooLong()) {
        // The worst status stays: 0, 1, 0 ends as 1.
        status = std::max(status, handle(line.Text));
        continue;
      }
      std::cout.flush();
      std::cerr << "kalvora-term: " << input.Name() << ", line " << number << ": too long ("
                << line.Length << " bytes; a term has at most " << kLongestLine << ")\n";
      status = std::max<int>(status, kExitFailed);
    }
  } catch (const TReadError& e) {
    return Unreadable(input.Name(), e.what());
  }
  return status;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error, errorA, errorB;
  // This needs existing files; for an output not yet written the resolved paths are compared, so
  // /tmp/x and /tmp/./x still match.
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::filesystem::path pathA = std::filesystem::weakly_canonical(a, errorA);
  const std::filesystem::path pathB = std::filesystem::weakly_canonical(b, errorB);
  return !errorA && !errorB && pathA == pathB;
}

}  // namespace kalvora
