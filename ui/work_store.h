// Where the learner's work is kept between starts (the file's format is practice/work_file.h;
// this is its place on the disk, the lock, the mapping and the boxes' texts): the step display, who
// wrote its lines, the caret, the level and the name for "Speichern unter…", in one file of the
// data folder (KALVORA_DATA_DIR, else the user's application data folder), beside the practice
// record.
//
//   TWorkStore store(TWorkStore::DefaultFolder());
//   if (store.Lock().State != TLockResult::Taken) ...;  // read the work, save nothing
//   QString problem;
//   TKeptWork work = store.Load(problem);  // problem: a box's text, the file moved aside
//   ...
//   store.Save(work, error);
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "check/check.h"
#include "practice/folder_lock.h"
#include "practice/level.h"
#include "practice/record.h"
#include "practice/regular_file.h"
#include "practice/safe_write.h"
#include "practice/work_file.h"

namespace kalvora {

struct TKeptWork {
  // The step display's text in UTF-8, as the file holds it: a long display is decoded part by
  // part while it is put back, not all before the window shows.
  QByteArray Text;
  // What Text's bytes live in when they were not copied (the work file, mapped into memory).
  std::shared_ptr<const void> TextStore;
  // Who wrote each paragraph of Text, one letter each (practice/work_file.h); the paragraphs
  // after the last letter are the learner's.
  QByteArray Roles;
  int Caret = 0;  // the caret's position in Text
  TLevelState Level;
  QString Name;   // the learner's name, asked at the first "Speichern unter…"
  QString Sheet;  // the code of the sheet the work comes from, "" when none
};

class TWorkStore {
 public:
  // The file's format (practice/work_file.h); a file of a later format is not read.
  static constexpr int kFormat = kWorkFormat;

  explicit TWorkStore(QString folder);
  ~TWorkStore();
  TWorkStore(const TWorkStore&) = delete;
  TWorkStore& operator=(const TWorkStore&) = delete;

  // The data folder (practice/record.h DataFolder): KALVORA_DATA_DIR when set, else the
  // application data folder (~/.local/share/Kalvora).
  static QString DefaultFolder();

  const QString& Folder() const { return Folder_; }
  QString WorkFile() const;
  QString RecordFile() const;

  // Claims the folder for this program (making it when missing), and removes what an
  // interrupted save left there. Without the claim Save refuses, so that two windows never
  // write over each other's work; the kept work can still be loaded and shown.
  TLockResult Lock();
  bool Saving() const { return Lock_.Held() && !Refused; }
  // Marks the claim as still in use; call it every TFolderLock::kTouchEvery.
  void TouchLock() const { Lock_.Touch(); }

  // The kept work; empty when there is none. A file that cannot be read (damaged, not
  // readable, or of a later format) is moved aside under a name with the date and time, and
  // problem says so in German; should even that fail, nothing is saved from now on.
  TKeptWork Load(QString& problem);

  // Moves the work file aside (see Load), for why it could not be read (German), and
  // returns the box's text.
  QString SetAside(const QString& why);

  // Writes work atomically: the old file stays whole until the new one is complete, and a
  // symbolic link in its place is replaced, not written through. Returns false with a
  // German reason when it cannot.
  bool Save(const TKeptWork& work, QString& error);

  // Adds an entry at the end of the practice record, as one whole line. Entries that could
  // not be written are kept and written first at the next call; false while any is left.
  bool AppendRecord(const TRecordEntry& entry);
  // Writes the entries kept from earlier calls (a full disk); false while any is left.
  bool WriteUnwrittenRecord();
  const std::vector<TRecordEntry>& UnwrittenRecord() const { return Unwritten; }
  // The record's entries, with those not yet written at the end; damaged lines are left
  // out and counted.
  TRecordRead ReadRecord() const;

  // How the files reach the disk; tests put a disk that runs full here.
  void SetWriteCall(TWriteCall call) { WriteCall = std::move(call); }

  // Why Save refuses in a window that does not hold the folder (German).
  static QString NotSavingReason();

 private:
  // Renames the folder's entry name to "<stem>-<date>_<time>.<ext>" beside it: the entry
  // itself, a symbolic link too, never what a link names. The new path, "" when it could not.
  QString MoveAside(const QString& name) const;
  // Whether the record may be appended to: missing or a regular file, or no regular file
  // and moved aside (into aside when asked).
  bool RecordIsAFile(QString* aside = nullptr);
  QString Folder_;
  TFolderLock Lock_;
  bool Refused = false;  // the damaged file could not be moved aside
  std::vector<TRecordEntry> Unwritten;
  TWriteCall WriteCall;
};

// The system's error number in words for a box.
QString GermanReason(int error);

// A file's bytes, read only when it is a regular file: a FIFO, a device or a socket in its
// place (or where a link in its place leads) is never opened, since reading it may wait for
// ever or never end.
struct TFileBytes {
  enum TState { Missing, Read, NoFile, Failed };
  TState State = Missing;
  QByteArray Bytes;
  // What Bytes live in when the file was mapped into memory rather than copied.
  std::shared_ptr<const void> Mapping;
  int Error = 0;  // for Failed, the system's error number
};
TFileBytes ReadRegularFile(const QString& path, bool map = false);
// Why a file could not be read (NoFile, Failed), in words for a box.
QString ReadReason(const TFileBytes& file);

}  // namespace kalvora
