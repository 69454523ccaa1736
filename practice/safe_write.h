// Writing files so that nothing is lost: a file is replaced whole or not at all, and a line
// is appended whole or not at all. Every short or failed write, sync, close or rename is a
// failure, and the old file is left as it was. Used for the kept work, the practice record,
// "Speichern unter…" and every file kalvora-term writes.
//
//   if (const int error = WriteWholeFile(path, bytes); error != 0) ... strerror(error) ...;
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace kalvora {

// How bytes reach a file: ::write, or in tests a stand-in that runs out of room.
using TWriteCall = std::function<ssize_t(int fd, const void* data, size_t size)>;

struct TWriteOptions {
  // The permissions of a file that does not exist yet (an existing file keeps its own).
  mode_t NewFileMode = 0644;
  // A symbolic link at path: written through to what it names (a file the user chose), or
  // replaced by a file (a file of the program's own, which nothing else should redirect).
  bool FollowLink = false;
  TWriteCall Write;  // empty: ::write
};

// Writes every byte of data to fd, going on after a short write or a signal. Returns 0, or
// the system's error number (ENOSPC for a write that took nothing).
int WriteAllBytes(int fd, std::string_view data, const TWriteCall& write = {});

// Replaces the file at path by data: written into a temporary file beside it (path plus a
// dot and six letters or digits), every byte, synced, renamed over path, and the folder
// synced. Returns 0, or the system's error number (ENOSPC for a write that stopped short);
// then the old file is unchanged and the temporary file is gone.
int WriteWholeFile(const std::string& path, std::string_view data,
                   const TWriteOptions& options = {});

// Appends line and a line feed to the file at path (made when missing) in one write, or
// nothing: a write that stops short is cut back. A last line without its line feed, left by
// an earlier failure, is ended first so that the new line stays whole. Returns 0 or the
// system's error number.
int AppendWholeLine(const std::string& path, std::string_view line, mode_t newFileMode = 0600,
                    const TWriteCall& write = {});

// Removes the temporary files that an interrupted WriteWholeFile of path left behind.
// Returns how many it removed.
int RemoveLeftoverTemporaries(const std::string& path);

}  // namespace kalvora
