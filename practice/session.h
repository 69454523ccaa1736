// One pupil's practice, free of Qt: what "&Aufgabe", "&Prüfen" and "&Tipp" do with the step
// display, the level per task, the stages and presses of "&Tipp" per block, the record entry
// of a check, and the messages. A window is its view: it shows the display, reads the lines
// and who wrote them, and shows what the session answers.
//
//   TPracticeSession session(seed);
//   const TNewTask task = session.NewTask(display.Lines, now);  // append task.Lines, as Task
//   const TCheckAnswer answer = session.Check(display, now);   // answer.Message in a box
//   if (answer.Entry) record.Append(*answer.Entry);
//   const THintAnswer hint = session.Hint(display);             // marks, the program's line
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "practice/hint.h"
#include "practice/level.h"
#include "practice/record.h"
#include "practice/tasks.h"
#include "practice/work_file.h"

namespace kalvora {

// The step display as the session reads it: its lines (a trailing empty line not counted),
// who wrote each (Roles may be shorter: the rest are the pupil's), and the caret's line.
struct TDisplay {
  std::vector<std::string> Lines;
  std::vector<TLineRole> Roles;
  size_t Caret = 0;
};

// A moment as the window's clock tells it: the local time for the record, ISO 8601 with the
// offset, and milliseconds since the epoch for the time a task took.
struct TMoment {
  std::string Local;
  int64_t Milliseconds = 0;
};

// The letter that keeps a role in work.kalvora, and back (a letter of no role is the
// pupil's).
char RoleLetter(TLineRole role);
TLineRole RoleOfLetter(char letter);

// The record entry of a check of a task "&Aufgabe" made at level, after hints presses of
// "&Tipp" on its block; seconds from the task to the check when known.
TRecordEntry RecordEntryOf(const TBlockCheck& check, int level, int hints, std::string time,
                           std::optional<int64_t> seconds);

struct TNewTask {
  std::string Task;
  // The lines to append below the display: an empty line first when the display's last line
  // is not blank (the task opens a block of its own), then the task, written by "&Aufgabe".
  std::vector<std::string> Lines;
  size_t TaskLine = 0;  // the task's index in Lines
};

struct TCheckAnswer {
  TBlockCheck Check;
  std::string Message;                // the box's text, with the level's news when it moved
  int LevelMoved = 0;                 // -1, 0 or +1
  std::optional<TRecordEntry> Entry;  // for the record: only tasks of "&Aufgabe" count
};

struct THintAnswer {
  THint Hint;  // Message at the stage of this press
  int Stage = kFirstHintStage;
  bool Mark = false;       // mark the ready operations on Hint.Line (Hint.Marks)
  // At the last stage: write Hint.Next below line WriteAfter, as the program's line, after
  // striking the lines Strike (the block's wrong lines and those after them).
  bool WriteNext = false;
  std::vector<size_t> Strike;
  size_t WriteAfter = 0;
};

class TPracticeSession {
 public:
  explicit TPracticeSession(uint64_t seed) : Tasks(seed) {}

  // The level of the next task of "&Aufgabe" (1 to 3).
  int Level() const { return Level_.Level(); }
  const TLevelState& LevelState() const { return Level_.State(); }
  void RestoreLevel(TLevelState state) { Level_.Restore(std::move(state)); }
  // Makes the tasks; tests give it a seed of their own.
  TTaskGenerator& TaskGenerator() { return Tasks; }

  // "&Aufgabe" on a display whose lines are shown.
  TNewTask NewTask(const std::vector<std::string>& shown, const TMoment& now);
  // The tasks of a sheet, put into the display as task lines: their checks move no level and
  // make no record entry (the sheet is the teacher's, graded from the saved file).
  void SheetGiven(const std::vector<std::string>& tasks);
  // "&Prüfen": the block that holds the caret.
  TCheckAnswer Check(const TDisplay& display, const TMoment& now, std::string_view var1 = "x",
                     std::string_view var2 = "y");
  // "&Tipp": one press on the block that holds the caret.
  THintAnswer Hint(const TDisplay& display, std::string_view var1 = "x",
                   std::string_view var2 = "y");
  // The presses of "&Tipp" on the block that begins at line first of lines.
  int HintsIn(size_t first, const std::vector<std::string>& lines) const;

 private:
  TTaskGenerator Tasks;
  TStepChecker Checker;
  TPracticeLevel Level_;
  THintStages Stages;
  // The presses per block, keyed by where the block begins and its first line.
  std::map<std::pair<size_t, std::string>, int> HintsUsed;
  // When "&Aufgabe" gave each task (its line) and at which level, for the record, and the
  // tasks checked once already (the record marks a task's first check).
  std::map<std::string, int64_t> TaskGiven;
  std::map<std::string, int> TaskMadeAt;
  std::set<std::string> TasksChecked;
  std::set<std::string> SheetTasks;  // as the check reads them
};

}  // namespace kalvora
