#include "practice/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <utility>

#include "practice/safe_write.h"

namespace kalvora {

namespace {

constexpr char kMagic[] = "Kalvora lock";

std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string BootId() {
  return FirstLine("/proc/sys/kernel/random/boot_id");
}

// When the process started, in clock ticks since boot ("" when it does not run): with the
// boot it tells a process apart from a later one that got the same number.
std::string StartOf(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return {};
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  // The fields after the name are the 3rd, 4th, ...; the start is the 22nd.
  for (int number = 3; number <= 22; ++number)
    if (!(fields >> field)) return {};
  return field;
}

struct THolder {
  long Pid = 0;
  std::string Start;
  std::string Boot;
  std::string Host;
};

std::string ContentOf(const THolder& holder) {
  return std::string(kMagic) + '\n' + std::to_string(holder.Pid) + '\n' + holder.Start + '\n' +
         holder.Boot + '\n' + holder.Host + '\n';
}

THolder Ourselves() {
  const long pid = static_cast<long>(getpid());
  return {pid, StartOf(pid), BootId(), ThisHost()};
}

bool ParseHolder(const std::string& content, THolder& holder) {
  std::istringstream lines(content);
  std::string magic;
  std::string pid;
  if (!std::getline(lines, magic) || magic != kMagic || !std::getline(lines, pid) ||
      !std::getline(lines, holder.Start) || !std::getline(lines, holder.Boot) ||
      !std::getline(lines, holder.Host) || holder.Start.empty() || holder.Host.empty())
    return false;
  try {
    size_t used = 0;
    holder.Pid = std::stol(pid, &used);
    return used == pid.size() && holder.Pid > 0;
  } catch (const std::exception&) {
    return false;
  }
}

int MakeFolders(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Puts a lock with content at path unless one is there: written beside it first and then
// linked, so that no other window ever reads it half written. Returns 0, EEXIST, or why not.
int CreateLock(const std::string& path, const std::string& content) {
  const std::string beside = path + ".new-" + std::to_string(getpid());
  unlink(beside.c_str());
  TWriteOptions options;
  options.NewFileMode = 0644;
  if (const int error = WriteWholeFile(beside, content, options); error != 0) return error;
  int error = link(beside.c_str(), path.c_str()) == 0 ? 0 : errno;
  unlink(beside.c_str());
  if (error == 0 || error == EEXIST) return error;
  // A file system without hard links: made with O_EXCL and written at once.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  error = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size())
              ? 0
              : (errno != 0 ? errno : ENOSPC);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlink(path.c_str());
  return error;
}

}  // namespace

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

TFolderLock::TFolderLock(std::string path) : Path_(std::move(path)) {}

TFolderLock::~TFolderLock() {
  Release();
}

TLockResult TFolderLock::Take() {
  if (Held_) return {TLockResult::Taken, {}, 0};
  const size_t slash = Path_.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFolders(Path_.substr(0, slash)); error != 0)
      return {TLockResult::NotWritable, {}, error};
  }
  const THolder self = Ourselves();
  // A few rounds, for another window that takes over a stale lock at the same moment.
  for (int round = 0; round < 3; ++round) {
    const int created = CreateLock(Path_, ContentOf(self));
    if (created == 0) {
      Held_ = true;
      return {TLockResult::Taken, {}, 0};
    }
    if (created != EEXIST) return {TLockResult::NotWritable, {}, created};

    // Not waited on: a FIFO in the lock's place reads as an empty lock, a stale one.
    const int fd = open(Path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;  // released meanwhile
    struct stat info {};
    std::string content;
    if (fd >= 0) {
      if (fstat(fd, &info) != 0) info = {};
      char buffer[1024];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) content.assign(buffer, static_cast<size_t>(got));
      close(fd);
    }
    THolder holder;
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
    bool stale = fd < 0 || !ParseHolder(content, holder) || age > kStaleAfter;
    if (!stale && holder.Host == self.Host)
      stale = holder.Boot != self.Boot || StartOf(holder.Pid) != holder.Start;
    if (!stale) {
      return holder.Host == self.Host ? TLockResult{TLockResult::HeldHere, holder.Host, 0}
                                      : TLockResult{TLockResult::HeldElsewhere, holder.Host, 0};
    }
    // Moved away before it is removed, and only when it is still the lock that was judged:
    // another window may have put a fresh one there in the meantime.
    const std::string moved = Path_ + ".stale-" + std::to_string(self.Pid);
    if (rename(Path_.c_str(), moved.c_str()) != 0) {
      if (errno == ENOENT) continue;
      return {TLockResult::NotWritable, {}, errno};
    }
    struct stat movedInfo {};
    if (fd >= 0 && stat(moved.c_str(), &movedInfo) == 0 &&
        (movedInfo.st_ino != info.st_ino || movedInfo.st_dev != info.st_dev)) {
      [[maybe_unused]] const int back = link(moved.c_str(), Path_.c_str());
    }
    unlink(moved.c_str());
  }
  return {TLockResult::HeldHere, self.Host, 0};
}

void TFolderLock::Touch() const {
  if (Held_) utimensat(AT_FDCWD, Path_.c_str(), nullptr, 0);
}

void TFolderLock::Release() {
  if (!Held_) return;
  Held_ = false;
  // Only our own: a window that took over a lock it judged stale keeps its lock.
  std::ifstream file(Path_);
  const std::string content((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  if (content == ContentOf(Ourselves())) unlink(Path_.c_str());
}

}  // namespace kalvora
