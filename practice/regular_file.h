// Opening a file for reading only when it is a regular file. A FIFO, a device or a socket in
// its place (or where a link in its place leads) is never opened, since reading it may wait
// for ever or never end: the kept work, the record, a file the learner chose.
//
//   const TRegularFile file = OpenRegularFile(path);
//   if (file.State == TRegularFile::Opened) ... read(file.Fd, ...) ...; close(file.Fd);
#pragma once

#include <sys/types.h>

#include <string>

namespace kalvora {

struct TRegularFile {
  enum TState { Opened, Missing, NoFile, Failed };
  TState State = Missing;
  int Fd = -1;      // Opened: for reading, the caller's to close
  off_t Size = 0;   // Opened: the file's size as it was opened
  int Error = 0;    // Missing, Failed: the system's error number
  mode_t Mode = 0;  // NoFile: what stands there (a folder, a FIFO, a device, a socket)
};

// path, through links, opened without waiting on what it names: Missing when nothing is
// there (or a part of the path is no folder), NoFile when it is no regular file, also when
// something else took its place between the look and the opening.
TRegularFile OpenRegularFile(const std::string& path);

}  // namespace kalvora
