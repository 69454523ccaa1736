// Where the learner's work is kept between starts: the step display, who wrote its lines,
// the caret, the level and the name for "Speichern unter…", in one file of the data folder
// (KALVORA_DATA_DIR, else the user's application data folder), beside the practice record.
//
//   TWorkStore store(TWorkStore::DefaultFolder());
//   if (!store.Lock()) ...;             // another window keeps its work here: save nothing
//   QString problem;
//   TKeptWork work = store.Load(problem);  // problem: a box's text, the file moved aside
//   ...
//   store.Save(work, error);
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "practice/check.h"
#include "practice/level.h"
#include "practice/record.h"

namespace kalvora {

struct TKeptWork {
  // The step display's text in UTF-8, as the file holds it: a long display is decoded part by
  // part while it is put back, not all before the window shows.
  QByteArray Text;
  // What Text's bytes live in when they were not copied (the work file, mapped into memory).
  std::shared_ptr<const void> TextStore;
  // Who wrote each paragraph of Text, one letter each (kPupilLetter, kTaskLetter,
  // kShownLetter); the paragraphs after the last letter are the learner's.
  QByteArray Roles;
  int Caret = 0;  // the caret's position in Text
  TLevelState Level;
  QString Name;  // the learner's name, asked at the first "Speichern unter…"
};

inline constexpr char kPupilLetter = 'p';
inline constexpr char kTaskLetter = 't';
inline constexpr char kShownLetter = 's';

class TWorkStore {
 public:
  // The file's format; a file of a later format is not read (a later program wrote it).
  static constexpr int kFormat = 1;

  explicit TWorkStore(QString folder);
  ~TWorkStore();
  TWorkStore(const TWorkStore&) = delete;
  TWorkStore& operator=(const TWorkStore&) = delete;

  // KALVORA_DATA_DIR when set, else the application data folder (~/.local/share/Kalvora).
  static QString DefaultFolder();

  const QString& Folder() const { return Folder_; }
  QString WorkFile() const;
  QString RecordFile() const;

  // Claims the folder for this program; false when another running Kalvora holds it, or the
  // folder cannot be made. Without the claim Save refuses, so that two windows never write
  // over each other's work.
  bool Lock();
  bool Saving() const { return Locked && !Refused; }

  // The kept work; empty when there is none. A file that cannot be read (damaged, not
  // readable, or of a later format) is moved aside under a name with the date and time, and
  // problem says so in German; should even that fail, nothing is saved from now on.
  TKeptWork Load(QString& problem);

  // Moves the work file aside (see Load), for why it could not be read (German), and
  // returns the box's text.
  QString SetAside(const QString& why);

  // Writes work atomically: the old file stays whole until the new one is complete.
  // Returns false with a German reason when it cannot.
  bool Save(const TKeptWork& work, QString& error);

  // Adds an entry at the end of the practice record, as one write.
  bool AppendRecord(const TRecordEntry& entry);
  // The record's entries; damaged lines are left out.
  std::vector<TRecordEntry> ReadRecord() const;

 private:
  QString Folder_;
  std::unique_ptr<QLockFile> LockFile;
  bool Locked = false;
  bool Refused = false;  // the damaged file could not be moved aside
};

}  // namespace kalvora
