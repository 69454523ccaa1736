#include "practice/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kalvora {

// A write that takes nothing means no room.
int WriteAllBytes(int fd, std::string_view data, const TWriteCall& write) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write ? write(fd, data.data() + done, data.size() - done)
                            : ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What a symbolic link at path names, followed to the end; path itself when it is none.
std::string LinkTarget(const std::string& path) {
  std::string target = path;
  // A bounded number of hops, as the system itself allows: a loop of links is no file.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::vector<char> buffer(static_cast<size_t>(PATH_MAX) + 1);
    const ssize_t length = readlink(target.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return target;
    std::string next(buffer.data(), static_cast<size_t>(length));
    target = next.front() == '/' ? next : FolderOf(target) + '/' + next;
  }
  return target;
}

// The folder's entry for a renamed file reaches the disk too. A file system that cannot
// sync a folder (EINVAL) has nothing more to do.
int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  close(fd);
  return error;
}

bool IsTemporaryName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 7 || name.substr(0, base.size()) != base ||
      name[base.size()] != '.')
    return false;
  for (const char c : name.substr(base.size() + 1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

int WriteWholeFile(const std::string& path, std::string_view data, const TWriteOptions& options) {
  const std::string target = options.FollowLink ? LinkTarget(path) : path;
  std::string temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777
                                                                              : options.NewFileMode;
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAllBytes(fd, data, options.Write);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  return SyncFolder(FolderOf(target));
}

int AppendWholeLine(const std::string& path, std::string_view line, mode_t newFileMode,
                    const TWriteCall& write) {
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, newFileMode);
  if (fd < 0) return errno;
  struct stat info {};
  int error = fstat(fd, &info) == 0 ? 0 : errno;
  std::string bytes;
  if (error == 0 && info.st_size > 0) {
    char last = '\n';
    if (pread(fd, &last, 1, info.st_size - 1) != 1) error = errno != 0 ? errno : EIO;
    if (last != '\n') bytes += '\n';
  }
  bytes.append(line);
  bytes += '\n';
  if (error == 0) {
    // One write: the line is there whole, or it is taken back.
    const ssize_t n =
        write ? write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
    if (n != static_cast<ssize_t>(bytes.size())) {
      error = n < 0 && errno != 0 ? errno : ENOSPC;
      if (n > 0 && ftruncate(fd, info.st_size) != 0) {
        // The half line stays; the next append ends it before its own line.
      }
    } else if (fdatasync(fd) != 0) {
      error = errno;
    }
  }
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

int RemoveLeftoverTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (IsTemporaryName(entry->d_name, base) && unlink((folder + '/' + entry->d_name).c_str()) == 0)
      ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace kalvora
