#include "practice/session.h"

#include <algorithm>

#include "check/check_messages.h"
#include "check/check_text.h"
#include "engine/school_signs.h"

namespace kalvora {

char RoleLetter(TLineRole role) {
  switch (role) {
    case TLineRole::Task:
      return kTaskLetter;
    case TLineRole::Shown:
      return kShownLetter;
    case TLineRole::Struck:
      return kStruckLetter;
    case TLineRole::Pupil:
      break;
  }
  return kPupilLetter;
}

TLineRole RoleOfLetter(char letter) {
  return RoleOfMark(MarkOfLetter(letter));
}

TRecordEntry RecordEntryOf(const TBlockCheck& check, int level, int hints, std::string time,
                           std::optional<int64_t> seconds) {
  TRecordEntry entry;
  entry.Time = std::move(time);
  entry.Task = check.Task;
  entry.Level = level;
  if (check.Finished) {
    entry.Result = TRecordResult::Finished;
  } else if (check.FirstWrong) {
    entry.Result = TRecordResult::Wrong;
    const TLineVerdict& wrong = check.Verdicts.at(*check.FirstWrong - check.First);
    entry.Reason = ReasonName(wrong.Reason);
    entry.Rule = wrong.Rule;
  }
  entry.Hints = hints;
  entry.Seconds = seconds;
  return entry;
}

TNewTask TPracticeSession::NewTask(const std::vector<std::string>& shown, const TMoment& now) {
  TNewTask task;
  task.Task = Tasks.Next(Level_.Level());
  TaskMadeAt[task.Task] = Level_.Level();
  Level_.Generated(task.Task);
  TaskGiven[task.Task] = now.Milliseconds;
  // A task made again is a new task: its next check is its first.
  TasksChecked.erase(task.Task);
  if (!shown.empty() && !IsBlankLine(shown.back())) task.Lines.emplace_back();
  task.TaskLine = task.Lines.size();
  task.Lines.push_back(task.Task);
  return task;
}

void TPracticeSession::SheetGiven(const std::vector<std::string>& tasks) {
  TNormalisedLine read;
  for (const std::string& task : tasks) {
    NormaliseLine(task, read);
    SheetTasks.insert(read.Text);
  }
}

int TPracticeSession::HintsIn(size_t first, const std::vector<std::string>& lines) const {
  if (first >= lines.size()) return 0;
  const auto used = HintsUsed.find({first, lines[first]});
  return used == HintsUsed.end() ? 0 : used->second;
}

TCheckAnswer TPracticeSession::Check(const TDisplay& display, const TMoment& now,
                                     std::string_view var1, std::string_view var2) {
  TCheckAnswer answer;
  TBlockCheck& check = answer.Check;
  check = Checker.CheckBlockAt(display.Lines, display.Roles, display.Caret, var1, var2);
  const int hints = check.Verdicts.empty() ? 0 : HintsIn(check.First, display.Lines);
  if (check.Finished && hints > 0)
    check.Message = texts::Finished(check.Result, check.Steps, hints, check.Ahead);
  // The level the task was made at: kept from "&Aufgabe", so that a later check of a task
  // that the level has already counted files it under the same level.
  const auto madeAt = TaskMadeAt.find(check.Task);
  const int level = madeAt != TaskMadeAt.end() ? madeAt->second : Level_.MadeAt(check.Task);
  const bool fromSheet = madeAt == TaskMadeAt.end() && SheetTasks.contains(check.Task);
  answer.LevelMoved = fromSheet ? 0 : Level_.Checked(check);
  if (check.GeneratedTask && !fromSheet) {
    std::optional<int64_t> seconds;
    // QDateTime::secsTo's whole seconds, cut toward zero.
    if (const auto given = TaskGiven.find(check.Task); given != TaskGiven.end())
      seconds = (now.Milliseconds - given->second) / 1000;
    answer.Entry = RecordEntryOf(check, level, hints, now.Local, seconds);
    answer.Entry->First = TasksChecked.insert(check.Task).second;
  }
  answer.Message = check.Message;
  if (answer.LevelMoved != 0) answer.Message += " " + texts::LevelChanged(Level_.Level());
  return answer;
}

THintAnswer TPracticeSession::Hint(const TDisplay& display, std::string_view var1,
                                   std::string_view var2) {
  THintAnswer answer;
  THint& hint = answer.Hint;
  // The stage goes by the block's last right line, which the hint finds; the stages differ
  // only in their message.
  hint = HintAt(display.Lines, display.Roles, display.Caret, kFirstHintStage, var1, var2);
  answer.Stage = hint.HasTerm ? Stages.Press(hint.Line, hint.Term) : kFirstHintStage;
  hint.Message = HintMessage(hint, answer.Stage);
  if (hint.First < hint.End && !hint.Finished) ++HintsUsed[{hint.First, display.Lines[hint.First]}];
  answer.Mark = hint.HasTerm && answer.Stage == kFirstHintStage;
  answer.WriteNext = hint.HasTerm && answer.Stage == kLastHintStage && !hint.Next.empty();
  if (!answer.WriteNext) return answer;
  // The wrong lines stay, struck through, and the program's line comes below them, where the
  // pupil goes on; lines struck by an earlier press stay above it too.
  answer.WriteAfter = hint.Line;
  const size_t end = std::min(hint.End, display.Lines.size());
  for (size_t i = hint.Line + 1; i < end; ++i) {
    const std::string& line = display.Lines[i];
    if (IsBlankLine(line) || IsSkippedLine(line)) continue;
    const bool struck = i < display.Roles.size() && display.Roles[i] == TLineRole::Struck;
    if (!struck && (!hint.FirstWrong || i < *hint.FirstWrong)) continue;
    if (!struck) answer.Strike.push_back(i);
    answer.WriteAfter = i;
  }
  return answer;
}

}  // namespace kalvora
