// Files written whole or not at all, lines appended whole or not at all, and the data
// folder's lock: each against the faults a school computer produces (a full disk or quota,
// a crash in the middle of a save, a lock left by a crash here or on another computer).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "practice/folder_lock.h"
#include "practice/safe_write.h"

namespace kalvora {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kalvora-files-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    Folder = name;
  }
  void TearDown() override { fs::remove_all(Folder); }
  fs::path Folder;
};

// A disk that takes `room` bytes and then is full, as write(2) reports it: the write that
// reaches the limit stops short, the next one fails with ENOSPC (or, with `zero`, takes
// nothing).
TWriteCall DiskWithRoom(size_t room, int error = ENOSPC, bool zero = false) {
  auto used = std::make_shared<size_t>(0);
  return [=](int fd, const void* data, size_t size) -> ssize_t {
    const size_t left = room - std::min(room, *used);
    if (left == 0) {
      if (zero) return 0;
      errno = error;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, left));
    if (n > 0) *used += static_cast<size_t>(n);
    return n;
  };
}

// --- A file replaced whole ---------------------------------------------------------------

struct TFailedWrite {
  const char* Name;
  TWriteCall Write;
  int Error;
};

TEST_F(TFolder, AFailedWriteLeavesTheOldFileWhole) {
  const std::string big(1'000'145, '7');
  const std::vector<TFailedWrite> cases = {
      {"full disk after 57,344 bytes", DiskWithRoom(57'344), ENOSPC},
      {"quota used up at once", DiskWithRoom(0, EDQUOT), EDQUOT},
      {"a write that takes nothing", DiskWithRoom(4096, 0, true), ENOSPC},
      {"the disk fails", DiskWithRoom(100, EIO), EIO},
  };
  for (const TFailedWrite& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = Folder / "work.kalvora";
    Write(file, "die alte Arbeit");
    TWriteOptions options;
    options.Write = c.Write;
    EXPECT_EQ(WriteWholeFile(file, big, options), c.Error);
    EXPECT_EQ(Read(file), "die alte Arbeit");
    EXPECT_EQ(Names(Folder), std::vector<std::string>{"work.kalvora"});  // no temporary left
  }
}

// A file-size limit (ulimit -f) as the programs meet it, with SIGXFSZ ignored: the write
// that reaches it stops short and the next one fails with EFBIG, which is a failure like a
// full disk. In a child process, so that neither the limit nor the signal stays behind.
TEST_F(TFolder, AFileSizeLimitLeavesTheOldFileWhole) {
  const fs::path file = Folder / "noten.csv";
  Write(file, "die alten Noten");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32'768, 32'768};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    _exit(WriteWholeFile(file, std::string(100'000, 'n')));
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), EFBIG);
  EXPECT_EQ(Read(file), "die alten Noten");
  EXPECT_EQ(Names(Folder), std::vector<std::string>{"noten.csv"});  // no temporary left
}

TEST_F(TFolder, ShortWritesAreContinued) {
  // A write may take less than it was given without any fault; the rest follows.
  const TWriteCall trickle = [](int fd, const void* data, size_t size) {
    return ::write(fd, data, std::min<size_t>(size, 1000));
  };
  const std::string text(10'000, 'x');
  TWriteOptions options;
  options.Write = trickle;
  EXPECT_EQ(WriteWholeFile(Folder / "a.txt", text, options), 0);
  EXPECT_EQ(Read(Folder / "a.txt"), text);
}

TEST_F(TFolder, PermissionsOfNewAndOldFiles) {
  TWriteOptions own;
  own.NewFileMode = 0600;
  ASSERT_EQ(WriteWholeFile(Folder / "new", "1", own), 0);
  EXPECT_EQ(fs::status(Folder / "new").permissions(), fs::perms(0600));
  Write(Folder / "old", "0");
  fs::permissions(Folder / "old", fs::perms(0640));
  ASSERT_EQ(WriteWholeFile(Folder / "old", "1", own), 0);
  EXPECT_EQ(fs::status(Folder / "old").permissions(), fs::perms(0640));
}

TEST_F(TFolder, ASymbolicLinkIsReplacedOrFollowedAsAsked) {
  const fs::path target = Folder / "elsewhere.txt";
  const fs::path link = Folder / "work.kalvora";
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "followed" : "replaced");
    fs::remove(link);
    Write(target, "fremd");
    fs::create_symlink("elsewhere.txt", link);
    TWriteOptions options;
    options.FollowLink = follow;
    ASSERT_EQ(WriteWholeFile(link, "neu", options), 0);
    EXPECT_EQ(fs::is_symlink(link), follow);
    EXPECT_EQ(Read(target), follow ? "neu" : "fremd");
    EXPECT_EQ(Read(link), "neu");
  }
}

TEST_F(TFolder, LeftoverTemporariesOfAnInterruptedSave) {
  for (const char* name : {"work.kalvora", "work.kalvora.Ab12Cd", "work.kalvora.zzzzzz",
                           "work.kalvora.bak", "work.kalvora.Ab12C", "work.kalvora.Ab-2Cd",
                           "work-2026-12-15_10-00-00.kalvora", "record.jsonl.Ab12Cd"})
    Write(Folder / name, "x");
  EXPECT_EQ(RemoveLeftoverTemporaries(Folder / "work.kalvora"), 2);
  EXPECT_EQ(Names(Folder),
            (std::vector<std::string>{"record.jsonl.Ab12Cd", "work-2026-12-15_10-00-00.kalvora",
                                      "work.kalvora", "work.kalvora.Ab-2Cd", "work.kalvora.Ab12C",
                                      "work.kalvora.bak"}));
}

TEST_F(TFolder, AWriteIntoAFolderThatIsNotThere) {
  EXPECT_EQ(WriteWholeFile(Folder / "fehlt" / "a.txt", "1"), ENOENT);
}

// --- A line appended whole ---------------------------------------------------------------

TEST_F(TFolder, ALineIsAppendedWholeOrNotAtAll) {
  const fs::path record = Folder / "record.jsonl";
  ASSERT_EQ(AppendWholeLine(record, "{\"eins\":1}"), 0);
  // The disk is full in the middle of the second line: nothing of it stays.
  EXPECT_EQ(AppendWholeLine(record, "{\"zwei\":2}", 0600, DiskWithRoom(5)), ENOSPC);
  EXPECT_EQ(Read(record), "{\"eins\":1}\n");
  EXPECT_EQ(AppendWholeLine(record, "{\"drei\":3}", 0600, DiskWithRoom(0, EDQUOT)), EDQUOT);
  EXPECT_EQ(Read(record), "{\"eins\":1}\n");
  // Room again: the next line is whole.
  ASSERT_EQ(AppendWholeLine(record, "{\"zwei\":2}"), 0);
  EXPECT_EQ(Read(record), "{\"eins\":1}\n{\"zwei\":2}\n");
}

TEST_F(TFolder, AHalfLineLeftBeforeIsEndedFirst) {
  // Left by an older program, or by a cut that failed: the new line does not join it.
  const fs::path record = Folder / "record.jsonl";
  Write(record, "{\"eins\":1}\n{\"zw");
  ASSERT_EQ(AppendWholeLine(record, "{\"drei\":3}"), 0);
  EXPECT_EQ(Read(record), "{\"eins\":1}\n{\"zw\n{\"drei\":3}\n");
}

// --- A disk that is really full ------------------------------------------------------------

// A tmpfs of 64 KiB in a mount namespace of this test's own; needs the right to make one
// (root, or a system that allows it).
bool MountSmallDisk(const fs::path& where) {
  static const bool own =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own && mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") == 0;
}

TEST_F(TFolder, OnAFullTmpfs) {
  const fs::path disk = Folder / "disk";
  fs::create_directory(disk);
  if (!MountSmallDisk(disk)) GTEST_SKIP() << "no right to mount a tmpfs here";
  const fs::path file = disk / "work.kalvora";
  ASSERT_EQ(WriteWholeFile(file, std::string(20'000, 'a')), 0);
  const int error = WriteWholeFile(file, std::string(100'000, 'b'));
  EXPECT_TRUE(error == ENOSPC || error == EDQUOT) << error;
  EXPECT_EQ(Read(file), std::string(20'000, 'a'));
  EXPECT_EQ(Names(disk), std::vector<std::string>{"work.kalvora"});
  // Filled up to the last bytes by another file, the record takes no half line.
  Write(disk / "filler", std::string(64 * 1024, 'f'));
  EXPECT_NE(AppendWholeLine(disk / "record.jsonl", std::string(3000, 'r')), 0);
  EXPECT_TRUE(!fs::exists(disk / "record.jsonl") || fs::file_size(disk / "record.jsonl") == 0);
  umount(disk.c_str());
}

// --- The data folder's lock ---------------------------------------------------------------

// A lock file's lines: magic, process, its start, the boot, the computer.
std::vector<std::string> LockLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
}

std::string LockText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + '\n';
  return text;
}

// The number of a process that has ended.
long EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(TFolder, LocksThatAreTakenOverAndLocksThatAreRespected) {
  const fs::path path = Folder / "kalvora.lock";
  // What a running window of this process writes, to change line by line below.
  std::vector<std::string> ours;
  {
    TFolderLock probe(path);
    ASSERT_EQ(probe.Take().State, TLockResult::Taken);
    ours = LockLines(path);
  }
  ASSERT_EQ(ours.size(), 5u);
  EXPECT_FALSE(fs::exists(path));  // released at the end
  const auto with = [&](size_t line, const std::string& text) {
    std::vector<std::string> lines = ours;
    lines[line] = text;
    return LockText(lines);
  };
  using namespace std::chrono_literals;
  struct TCase {
    const char* Name;
    std::string Content;
    std::chrono::hours Age;
    TLockResult::TState State;
    std::string Host;
  };
  const std::vector<TCase> cases = {
      {"empty", "", 0h, TLockResult::Taken, ""},
      {"damaged", "\x01\x02 kein Schloss", 0h, TLockResult::Taken, ""},
      {"cut short", LockText({ours[0], ours[1]}), 0h, TLockResult::Taken, ""},
      {"an older program's", "12345\nkalvora\n" + ours[4] + "\n", 0h, TLockResult::Taken, ""},
      {"a process here that has ended", with(1, std::to_string(EndedProcess())), 0h,
       TLockResult::Taken, ""},
      {"the number taken by a later process", with(2, "1"), 0h, TLockResult::Taken, ""},
      {"left from before a restart", with(3, "0000-before-restart"), 0h, TLockResult::Taken, ""},
      {"a running window here", LockText(ours), 0h, TLockResult::HeldHere, ours[4]},
      {"a window on another computer", with(4, "raum-12-pc"), 2h, TLockResult::HeldElsewhere,
       "raum-12-pc"},
      {"a crash on another computer, days ago", with(4, "raum-12-pc"), 49h, TLockResult::Taken, ""},
      {"a running window here, untouched for two days", LockText(ours), 48h, TLockResult::Taken,
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(path, c.Content);
    const auto when = fs::file_time_type::clock::now() - c.Age;
    fs::last_write_time(path, when);
    TFolderLock lock(path);
    const TLockResult result = lock.Take();
    EXPECT_EQ(result.State, c.State);
    EXPECT_EQ(result.Host, c.Host);
    EXPECT_EQ(lock.Held(), c.State == TLockResult::Taken);
    if (c.State == TLockResult::Taken) {
      EXPECT_EQ(LockLines(path), ours);
      lock.Release();
      EXPECT_FALSE(fs::exists(path));
    } else {
      EXPECT_EQ(Read(path), c.Content);  // left as it was
    }
    fs::remove(path);
    EXPECT_EQ(Names(Folder), std::vector<std::string>{});  // nothing left beside it
  }
}

TEST_F(TFolder, ALockThatIsNoFileIsTakenOverWithoutWaiting) {
  // A FIFO where the lock should be: read without waiting for a writer, it is no lock.
  const fs::path path = Folder / "kalvora.lock";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  TFolderLock lock(path);
  EXPECT_EQ(lock.Take().State, TLockResult::Taken);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  EXPECT_EQ(LockLines(path).size(), 5u);
  lock.Release();
  EXPECT_EQ(Names(Folder), std::vector<std::string>{});
}

TEST_F(TFolder, TheHolderTouchesItsLock) {
  const fs::path path = Folder / "kalvora.lock";
  TFolderLock lock(path);
  ASSERT_EQ(lock.Take().State, TLockResult::Taken);
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(23));
  lock.Touch();
  EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(path), std::chrono::hours(1));
  // A second window in the same folder waits its turn, and gets it when the first is gone.
  TFolderLock second(path);
  EXPECT_EQ(second.Take().State, TLockResult::HeldHere);
  lock.Release();
  EXPECT_EQ(second.Take().State, TLockResult::Taken);
}

TEST_F(TFolder, AFolderThatCannotBeWritten) {
  Write(Folder / "datei", "kein Ordner");
  const std::vector<std::pair<fs::path, int>> cases = {
      {Folder / "datei" / "kalvora.lock", ENOTDIR},
      {Folder / "datei" / "Kalvora" / "kalvora.lock", ENOTDIR},
      // Not writable even for root.
      {"/sys/kalvora.lock", EACCES},
  };
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path);
    TFolderLock lock(path);
    const TLockResult result = lock.Take();
    EXPECT_EQ(result.State, TLockResult::NotWritable);
    EXPECT_EQ(result.Error, error);
  }
  EXPECT_EQ(Read(Folder / "datei"), "kein Ordner");
}

}  // namespace
}  // namespace kalvora
