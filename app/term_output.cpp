#include "app/term_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <vector>

#include "app/term_exit.h"
#include "practice/safe_write.h"

namespace kalvora {

namespace {

// A stream buffer over a descriptor that keeps the first write's error: after it, what is
// written is dropped and the stream reports the failure, so that a command writing on into
// a full disk neither grows nor says it succeeded.
class TDescriptorBuffer final : public std::streambuf {
 public:
  TDescriptorBuffer(int fd, size_t size) : Fd(fd), Data(size) { Reset(); }

  int Error() const { return Failure; }

 protected:
  int_type overflow(int_type c) override {
    if (Flush() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (Data.empty()) return Put(std::string_view(&ch, 1)) == 0 ? c : traits_type::eof();
    *pptr() = ch;
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= 0) return 0;
    const auto size = static_cast<size_t>(n);
    if (size > static_cast<size_t>(epptr() - pptr())) {
      if (Flush() != 0) return 0;
      if (size >= Data.size()) return Put(std::string_view(s, size)) == 0 ? n : 0;
    }
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }

  int sync() override { return Flush() == 0 ? 0 : -1; }

 private:
  int Fd;
  std::vector<char> Data;
  int Failure = 0;

  void Reset() { setp(Data.data(), Data.data() + Data.size()); }

  int Put(std::string_view bytes) {
    if (Failure == 0) Failure = WriteAllBytes(Fd, bytes);
    return Failure;
  }

  int Flush() {
    const std::string_view held(pbase(), static_cast<size_t>(pptr() - pbase()));
    Reset();
    return held.empty() ? Failure : Put(held);
  }
};

// The size of the buffer standard output had before: what comes out at once stays as it was.
TDescriptorBuffer& StandardOutput() {
  static TDescriptorBuffer buffer(STDOUT_FILENO, BUFSIZ);
  return buffer;
}

// Unbuffered, as standard error is.
TDescriptorBuffer& StandardError() {
  static TDescriptorBuffer buffer(STDERR_FILENO, 0);
  return buffer;
}

// A reader that stopped reading: not a failure of the command.
bool ReaderStopped(int error) {
  return error == EPIPE;
}

// The descriptor that /dev/stdout, /dev/stderr or /dev/fd/N names. Written through the name,
// these would be what the descriptor's file is (a link in /proc), replaced whole: a log that
// the shell opened for appending, or a pipe.
std::optional<int> NamedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  constexpr std::string_view kFd = "/dev/fd/";
  if (!path.starts_with(kFd) || path.size() == kFd.size()) return std::nullopt;
  int fd = -1;
  const char* end = path.data() + path.size();
  const auto [stop, error] = std::from_chars(path.data() + kFd.size(), end, fd);
  if (error != std::errc() || stop != end) return std::nullopt;
  return fd;
}

// A device or a FIFO opened for writing, or a socket connected to; -1 with errno when not.
int OpenStream(const std::string& path, const struct stat& info) {
  if (!S_ISSOCK(info.st_mode)) return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Every byte into what is no regular file, which stays what it is. 0 or the error number.
int WriteStream(const std::string& path, const struct stat& info, std::string_view bytes) {
  const int fd = OpenStream(path, info);
  if (fd < 0) return errno;
  const int error = WriteAllBytes(fd, bytes);
  // A close that fails after every byte was taken (a device that reports a late error).
  if (close(fd) != 0 && error == 0 && errno != EINTR) return errno;
  return error;
}

}  // namespace

void StartOutput() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::cout.rdbuf(&StandardOutput());
  std::cerr.rdbuf(&StandardError());
}

bool OutputFailed() {
  return StandardOutput().Error() != 0;
}

int FinishOutput(int status) {
  std::cout.flush();
  const int error = StandardOutput().Error();
  if (error != 0 && !ReaderStopped(error)) {
    std::cerr << "kalvora-term: could not write the output: " << std::strerror(error) << '\n';
    status = kExitUsage;
  }
  std::cerr.flush();
  if (const int own = StandardError().Error(); own != 0 && !ReaderStopped(own)) status = kExitUsage;
  return status;
}

int WriteOutputFile(const std::string& path, std::string_view bytes) {
  int error = 0;
  struct stat info {};
  const std::optional<int> fd = NamedDescriptor(path);
  // What path names, through any links; nothing yet is a new regular file.
  const bool special = !fd && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  if (fd) {
    std::cout.flush();
    error = WriteAllBytes(*fd, bytes);
  } else if (special) {
    error = S_ISDIR(info.st_mode) ? EISDIR : WriteStream(path, info, bytes);
  } else {
    TWriteOptions options;
    options.FollowLink = true;
    error = WriteWholeFile(path, bytes, options);
  }
  if (error != 0) {
    std::cerr << "kalvora-term: cannot write " << path << ": " << std::strerror(error) << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace kalvora
