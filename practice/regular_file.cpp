/*
 * Looks at the path with stat before opening it and again with fstat on the open descriptor, so
 * that the type and size reported are those of the file really opened.
 */
#include "practice/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalvora {

TRegularFile OpenRegularFile(const std::string& path) {
  TRegularFile file;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    file.Error = errno;
    file.State = errno == ENOENT || errno == ENOTDIR ? TRegularFile::Missing : TRegularFile::Failed;
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.State = TRegularFile::NoFile;
    file.Mode = info.st_mode;
    return file;
  }
  // Without waiting, should something else have taken the file's place since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file removed since the stat lands here too, as Failed with ENOENT rather than Missing.
  if (fd < 0) {
    file.Error = errno;
    file.State = TRegularFile::Failed;
    return file;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    file.State = TRegularFile::NoFile;
    file.Mode = info.st_mode;
    return file;
  }
  // Ownership passes to the caller only here; the earlier returns leave Fd at -1, with nothing to
  // close.
  file.Fd = fd;
  file.Size = info.st_size;
  file.State = TRegularFile::Opened;
  return file;
}

}  // namespace kalvora
