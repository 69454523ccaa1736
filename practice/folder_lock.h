// One window at a time keeps its work in a data folder: the window that holds the folder's
// lock file writes there, any other only reads. The lock names its holder (process, its start,
// the computer's boot and name), so that a lock whose holder is gone is taken over instead of
// blocking the folder for good; the holder touches it now and then, so that a lock left by a
// crash on another computer sharing the folder is taken over once it is a day old.
//
//   TFolderLock lock(folder + "/kalvora.lock");
//   switch (lock.Take().State) { ... }
#pragma once

#include <chrono>
#include <string>

namespace kalvora {

struct TLockResult {
  enum TState {
    Taken,          // this program holds the lock now
    HeldHere,       // a running window on this computer holds it
    HeldElsewhere,  // a window on the computer Host holds it (and touched it within a day)
    NotWritable,    // the folder cannot be made or written; Error says why
  };
  TState State = NotWritable;
  std::string Host;
  int Error = 0;  // the system's error number for NotWritable
};

class TFolderLock {
 public:
  // A lock not touched for this long is left over from a crash.
  static constexpr std::chrono::hours kStaleAfter{24};
  // How often the holder touches its lock, well within kStaleAfter.
  static constexpr std::chrono::hours kTouchEvery{1};

  explicit TFolderLock(std::string path);
  ~TFolderLock();  // releases the lock when held
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Takes the lock, making its folder when missing; taking it again while held is Taken.
  TLockResult Take();
  bool Held() const { return Held_; }
  // Marks the held lock as still in use.
  void Touch() const;
  void Release();

  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
  bool Held_ = false;
};

// This computer's name as the lock records it.
std::string ThisHost();

}  // namespace kalvora
