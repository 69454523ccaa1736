/*
 * Wraps a file descriptor so that a TLineReader can pull lines from it, and adds the whole-file
 * operations built on that. Source hands out the read function, and Rewind makes a second pass
 * possible where the input is a regular file. ReadTextLines depends on both: a first pass through
 * KnownUtf8 settles the encoding, a second one converts the lines. Reads report failure by
 * throwing TReadError, while opening and writing report it through a stored reason or an exit
 * status.
 */
#include "app/term_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "app/term_exit.h"
#include "practice/safe_write.h"
#include "teacher/grade.h"

namespace kalvora {

TInputFile::TInputFile(const std::string& path) : Path(path) {
  Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The reason is taken at once, since a later library call may change errno.
  if (Fd < 0) Reason = std::strerror(errno);
}

// Own is false, so the destructor leaves a descriptor opened elsewhere alone.
TInputFile::TInputFile(int fd, std::string name) : Fd(fd), Own(false), Path(std::move(name)) {}

TInputFile TInputFile::StandardInput() {
  return TInputFile(STDIN_FILENO, "standard input");
}

// Leaves -1 in the moved-from object, so that its destructor doesn't close the descriptor the new
// one now holds.
TInputFile::TInputFile(TInputFile&& other) noexcept
    : Fd(std::exchange(other.Fd, -1)),
      Own(other.Own),
      Path(std::move(other.Path)),
      Reason(std::move(other.Reason)) {}

TInputFile::~TInputFile() {
  if (Fd >= 0 && Own) close(Fd);
}

// The returned function holds the bare descriptor, not the object, so the TInputFile must outlive
// every reader made from it. A return of 0 is the end of the input.
TLineReader::TRead TInputFile::Source(bool flushOutput) {
  return [fd = Fd, flushOutput](char* buffer, size_t size) -> size_t {
    if (flushOutput) std::cout.flush();
    for (;;) {
      const ssize_t got = read(fd, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      // EINTR means a signal came before any data: the loop reads again instead of reporting an
      // error.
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
  TLineReader reader(file.Source());
  TInputLine line;
  // Reads to the end for the reader's verdict alone, since one bad line late in the file changes
  // how all of them are converted.
  while (reader.Next(line)) {
  }
  file.Rewind();
  return reader.AllUtf8();
}

std::vector<std::string> ReadTextLines(TInputFile& file, TNotText* notText) {
  const bool latin1 = !KnownUtf8(file);
  TLineReader reader(file.Source());
  std::vector<std::string> lines;
  TInputLine line;
  // The verdict is tested before the next line is fetched, so reading stops as soon as the input
  // proves to be no text.
  while ((!notText || reader.NotText() == TNotText::Text) && reader.Next(line)) {
    std::string text = latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text);
    lines.push_back(line.TooLong() ? LongLineStart(text) : std::move(text));
  }
  if (notText) {
    *notText = reader.NotText();
    if (*notText != TNotText::Text) lines.clear();
  }
  return lines;
}

int WriteOutputFile(const std::string& path, std::string_view bytes) {
  TWriteOptions options;
  options.FollowLink = true;
  if (const int error = WriteWholeFile(path, bytes, options); error != 0) {
    std::cerr << "kalvora-term: cannot write " << path << ": " << std::strerror(error) << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error, errorA, errorB;
  if (std::filesystem::equivalent(a, b, error)) return true;
  // Reached also when equivalent fails because a file does not exist yet, as is usual for output.
  // Comparing normalised paths still matches them: /tmp/a.pdf and /tmp/./a.pdf are equal before
  // either is written.
  const std::filesystem::path pathA = std::filesystem::weakly_canonical(a, errorA);
  const std::filesystem::path pathB = std::filesystem::weakly_canonical(b, errorB);
  return !errorA && !errorB && pathA == pathB;
}

}  // namespace kalvora
