// One pupil's practice without a window: "&Aufgabe" opens a block, "&Prüfen" moves the level
// once per task and makes the record entry, "&Tipp" goes through its stages and counts its
// presses per block; the kept work and the saved text file read back what was written.
#include "practice/session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/check_messages.h"

namespace kalvora::testing {
namespace {

// The pupil's own lines that work text down to its result, each one click of the step.
std::vector<std::string> WorkedLines(const std::string& task) {
  std::vector<std::string> lines{task};
  for (;;) {
    const THint next = HintAt(lines, {}, lines.size() - 1, kLastHintStage, "x", "y");
    if (next.Next.empty()) return {lines.begin() + 1, lines.end()};
    lines.push_back(next.Next);
  }
}

// The display with lines appended, each with its role.
void Append(TDisplay& display, const std::vector<std::string>& lines, TLineRole role) {
  display.Roles.resize(display.Lines.size(), TLineRole::Pupil);
  for (const std::string& line : lines) {
    display.Lines.push_back(line);
    display.Roles.push_back(role);
  }
  display.Caret = display.Lines.size() - 1;
}

// "&Aufgabe" as the window does it: the new lines below the display, the task's line as
// "&Aufgabe"'s.
std::string GiveTask(TPracticeSession& session, TDisplay& display, const TMoment& now) {
  const TNewTask task = session.NewTask(display.Lines, now);
  for (size_t i = 0; i < task.Lines.size(); ++i)
    Append(display, {task.Lines[i]}, i == task.TaskLine ? TLineRole::Task : TLineRole::Pupil);
  return task.Task;
}

TEST(PracticeSession, TasksOpenBlocksAndEachMovesTheLevelOnceWithAnEntryPerCheck) {
  TPracticeSession session(7);
  TDisplay display;
  const std::string first = GiveTask(session, display, {"2026-12-15T10:00:00+01:00", 1'000});
  EXPECT_EQ(display.Lines, std::vector<std::string>{first});  // no empty line at the top
  Append(display, WorkedLines(first), TLineRole::Pupil);
  TCheckAnswer answer = session.Check(display, {"2026-12-15T10:01:00+01:00", 62'999});
  EXPECT_TRUE(answer.Check.Finished);
  EXPECT_EQ(answer.LevelMoved, 0);
  EXPECT_EQ(answer.Message, answer.Check.Message);
  ASSERT_TRUE(answer.Entry);
  EXPECT_EQ(answer.Entry->Time, "2026-12-15T10:01:00+01:00");
  EXPECT_EQ(answer.Entry->Task, first);
  EXPECT_EQ(answer.Entry->Level, 1);
  EXPECT_EQ(answer.Entry->Result, TRecordResult::Finished);
  EXPECT_EQ(answer.Entry->Hints, 0);
  EXPECT_EQ(answer.Entry->Seconds, 61);  // whole seconds, cut

  const size_t before = display.Lines.size();
  const std::string second = GiveTask(session, display, {"", 100'000});
  ASSERT_EQ(display.Lines.size(), before + 2);  // an empty line sets the block apart
  EXPECT_EQ(display.Lines[before], "");
  Append(display, WorkedLines(second), TLineRole::Pupil);
  answer = session.Check(display, {"", 100'000});
  EXPECT_EQ(answer.LevelMoved, 1);
  EXPECT_EQ(session.Level(), 2);
  EXPECT_EQ(answer.Message, answer.Check.Message + " " + texts::LevelChanged(2));
  EXPECT_EQ(answer.Entry->Level, 1);  // the level the task was made at
  // The same block again: recorded, the level stays.
  answer = session.Check(display, {"", 100'000});
  EXPECT_EQ(answer.LevelMoved, 0);
  EXPECT_TRUE(answer.Entry);

  // One wrong task keeps the level; the second in a row takes it down.
  std::string wrong;
  for (const int moved : {0, -1}) {
    wrong = GiveTask(session, display, {"", 0});
    Append(display, {"0"}, TLineRole::Pupil);
    answer = session.Check(display, {"", 0});
    ASSERT_TRUE(answer.Check.FirstWrong);
    EXPECT_EQ(answer.LevelMoved, moved);
  }
  EXPECT_EQ(session.Level(), 1);
  ASSERT_TRUE(answer.Entry);
  EXPECT_EQ(answer.Entry->Task, wrong);
  EXPECT_EQ(answer.Entry->Level, 2);
  EXPECT_EQ(answer.Entry->Result, TRecordResult::Wrong);
  EXPECT_FALSE(answer.Entry->Reason.empty());
}

TEST(PracticeSession, TasksThePupilTypedOrTheProgramWorkedAreNoPractice) {
  TPracticeSession session(3);
  TDisplay typed;
  Append(typed, {"2+3*4", "2+12", "14"}, TLineRole::Pupil);
  TCheckAnswer answer = session.Check(typed, {"", 0});
  EXPECT_TRUE(answer.Check.Finished);
  EXPECT_FALSE(answer.Entry);
  EXPECT_EQ(answer.LevelMoved, 0);

  // Two tasks worked by the program's lines: recorded, yet the level stays.
  TDisplay shown;
  for (int i = 0; i < 2; ++i) {
    const std::string task = GiveTask(session, shown, {"", 0});
    Append(shown, WorkedLines(task), TLineRole::Shown);
    answer = session.Check(shown, {"", 0});
    EXPECT_TRUE(answer.Entry);
    EXPECT_EQ(answer.LevelMoved, 0);
  }
  EXPECT_EQ(session.Level(), 1);
}

TEST(PracticeSession, TippGoesThroughItsStagesAndCountsPressesPerBlock) {
  TPracticeSession session(1);
  TDisplay display;
  Append(display, {"6+7*9+10", "13*9+10", "", "2+3*4"}, TLineRole::Pupil);
  display.Caret = 1;
  const THintAnswer first = session.Hint(display);
  EXPECT_EQ(first.Stage, 1);
  EXPECT_TRUE(first.Mark);
  EXPECT_FALSE(first.WriteNext);
  EXPECT_EQ(first.Hint.Line, 0u);
  EXPECT_EQ(first.Hint.Message, HintMessage(first.Hint, 1));
  const THintAnswer second = session.Hint(display);
  EXPECT_EQ(second.Stage, 2);
  EXPECT_FALSE(second.Mark);
  EXPECT_FALSE(second.WriteNext);
  const THintAnswer third = session.Hint(display);
  EXPECT_EQ(third.Stage, 3);
  EXPECT_TRUE(third.WriteNext);
  EXPECT_EQ(third.Hint.Next, "6+63+10");
  EXPECT_EQ(session.Hint(display).Stage, 3);  // no stage beyond the last
  EXPECT_EQ(session.HintsIn(0, display.Lines), 4);

  // Another block: its own presses, from stage 1 on.
  display.Caret = 3;
  EXPECT_EQ(session.Hint(display).Stage, 1);
  EXPECT_EQ(session.HintsIn(3, display.Lines), 1);
  EXPECT_EQ(session.HintsIn(0, display.Lines), 4);
  // A block whose first line changed is another block.
  TDisplay changed = display;
  changed.Lines[0] = "6+7*9+11";
  EXPECT_EQ(session.HintsIn(0, changed.Lines), 0);

  // Finished after a press: the finished message names the hints, and so does the entry.
  Append(display, {"2+12", "14"}, TLineRole::Pupil);
  const TCheckAnswer answer = session.Check(display, {"", 0});
  ASSERT_TRUE(answer.Check.Finished);
  EXPECT_EQ(answer.Message, texts::Finished("14", 2, 1));
  // A press on a finished block is no help, and is not counted.
  EXPECT_EQ(session.Hint(display).Stage, 1);
  EXPECT_EQ(session.HintsIn(3, display.Lines), 1);
}

TEST(PracticeSession, RecordEntryOfAWrongCheckNamesTheReasonAndTheRule) {
  const TBlockCheck check =
      CheckBlockAt(std::vector<std::string>{"2+3*4", "5*4"}, std::vector<TLineRole>{}, 0, "x", "y");
  ASSERT_TRUE(check.FirstWrong);
  const TRecordEntry entry = RecordEntryOf(check, 2, 1, "2026-12-15T10:00:00Z", std::nullopt);
  EXPECT_EQ(entry.Result, TRecordResult::Wrong);
  EXPECT_EQ(entry.Reason, "order");
  EXPECT_EQ(entry.Rule, "Punkt vor Strich");
  EXPECT_EQ(entry.Level, 2);
  EXPECT_EQ(entry.Hints, 1);
  EXPECT_FALSE(entry.Seconds);
  const TBlockCheck open = CheckBlockAt(std::vector<std::string>{"2+3*4", "2+12"},
                                        std::vector<TLineRole>{}, 0, "x", "y");
  EXPECT_EQ(RecordEntryOf(open, 1, 0, "", 5).Result, TRecordResult::Open);
}

// --- The kept work -----------------------------------------------------------------------------

// The third press of "&Tipp" as the window carries it out: Strike struck, Next written below
// WriteAfter as the program's line, the caret on it.
void CarryOut(TDisplay& display, const THintAnswer& answer) {
  display.Roles.resize(display.Lines.size(), TLineRole::Pupil);
  for (const size_t i : answer.Strike)
    display.Roles[i] = TLineRole::Struck;
  const auto at = static_cast<ptrdiff_t>(answer.WriteAfter + 1);
  display.Lines.insert(display.Lines.begin() + at, answer.Hint.Next);
  display.Roles.insert(display.Roles.begin() + at, TLineRole::Shown);
  display.Caret = answer.WriteAfter + 1;
}

TEST(PracticeSession, TippsLastStageStrikesTheWrongLinesAndWritesBelowThem) {
  TPracticeSession session(1);
  TDisplay display;
  // A right line, its remark, a wrong line, a line after it; then the next block.
  Append(display, {"7/2+3*4", "3+3*4", "Division geht nicht auf!", "6*4", "24", "",
                   "1+1"},
         TLineRole::Pupil);
  display.Caret = 3;
  THintAnswer answer;
  for (int press = 0; press < 3; ++press)
    answer = session.Hint(display);
  ASSERT_TRUE(answer.WriteNext);
  EXPECT_EQ(answer.Hint.Line, 1u);
  EXPECT_EQ(answer.Strike, (std::vector<size_t>{3, 4}));  // not the remark
  EXPECT_EQ(answer.WriteAfter, 4u);
  CarryOut(display, answer);
  EXPECT_EQ(display.Lines[5], "3+12");

  // The struck lines are skipped: the block is right so far, and the pupil's next lines are
  // judged against the program's line, not against a struck one.
  TCheckAnswer check = session.Check(display, {"", 0});
  EXPECT_FALSE(check.Check.FirstWrong);
  EXPECT_EQ(check.Check.Verdicts[3].Kind, TLineKind::Blank);
  EXPECT_EQ(check.Check.Verdicts[4].Kind, TLineKind::Blank);
  display.Lines.insert(display.Lines.begin() + 6, "15");
  display.Roles.insert(display.Roles.begin() + 6, TLineRole::Pupil);
  display.Caret = 6;
  check = session.Check(display, {"", 0});
  EXPECT_TRUE(check.Check.Finished);
  EXPECT_EQ(check.Check.Result, "15");

  // Struck lines stay above the program's line of a later press, and are not struck again.
  display.Lines[6] = "16";
  for (int press = 0; press < 3; ++press)
    answer = session.Hint(display);
  ASSERT_TRUE(answer.WriteNext);
  EXPECT_EQ(answer.Hint.Line, 5u);
  EXPECT_EQ(answer.Strike, (std::vector<size_t>{6}));
  EXPECT_EQ(answer.WriteAfter, 6u);
}

TEST(WorkFile, WrittenAsTheFirstProgramWroteItAndReadBack) {
  TWorkFileParts work;
  work.Text =
      "1+2\n\xC3\x9C"
      "bung\n";
  work.Roles = "tspx";
  work.Caret = 5;
  work.Level = {2, 1, {{"2*(3+4)", 2}, {"1-\"2\"", 3}}};
  work.Name = "M\xC3\xBCller, Anna";
  const std::string bytes = WorkFileBytes(work);
  EXPECT_EQ(bytes,
            "Kalvora work 1\n"
            "{\"caret\":5,\"level\":{\"current\":2,\"row\":1,\"tasks\":[[\"2*(3+4)\",2],"
            "[\"1-\\\"2\\\"\",3]]},\"name\":\"M\xC3\xBCller, Anna\",\"roles\":4,\"text\":11}\n"
            "1+2\n\xC3\x9C"
            "bung\ntspx");
  const TWorkFileRead read = ReadWorkFile(bytes);
  ASSERT_EQ(read.State, TWorkFileRead::Read);
  EXPECT_EQ(read.Work.Text, work.Text);
  EXPECT_EQ(read.Work.Roles, work.Roles);
  EXPECT_EQ(read.Work.Caret, 5);
  EXPECT_EQ(read.Work.Level, work.Level);
  EXPECT_EQ(read.Work.Name, work.Name);
  // Keys in any order, whole numbers written as 2.0: what other writers make.
  const TWorkFileRead other = ReadWorkFile(
      "Kalvora work 1\n{\"text\":1,\"roles\":0,\"caret\":0,\"level\":{\"current\":2.0,"
      "\"row\":0,\"tasks\":[]},\"name\":\"\"}\nx");
  ASSERT_EQ(other.State, TWorkFileRead::Read);
  EXPECT_EQ(other.Work.Text, "x");
  EXPECT_EQ(other.Work.Level.Current, 2);
}

TEST(WorkFile, DamagedAndLaterFilesAreNotRead) {
  const std::string head = "Kalvora work 1\n";
  const std::string level = R"("level":{"current":1,"row":0,"tasks":[]})";
  const auto json = [&](const std::string& members) { return head + "{" + members + "}\n"; };
  const std::string good = json(R"("text":3,"roles":1,"caret":0,"name":"",)" + level) + "1+2t";
  ASSERT_EQ(ReadWorkFile(good).State, TWorkFileRead::Read);
  struct TCase {
    const char* Name;
    std::string Bytes;
    TWorkFileRead::TState State;
  };
  const TCase cases[] = {
      {"empty", "", TWorkFileRead::Damaged},
      {"no line break", "Kalvora work 1", TWorkFileRead::Damaged},
      {"other magic", "Calvora work 1\n" + good.substr(head.size()), TWorkFileRead::Damaged},
      {"format 0", "Kalvora work 0\n" + good.substr(head.size()), TWorkFileRead::Damaged},
      {"format not a number", "Kalvora work x\n" + good.substr(head.size()),
       TWorkFileRead::Damaged},
      {"a later format", "Kalvora work 2\n" + good.substr(head.size()), TWorkFileRead::Later},
      {"no JSON line", head + "{}", TWorkFileRead::Damaged},
      {"not JSON", head + "{text:3}\n1+2", TWorkFileRead::Damaged},
      {"cut short", good.substr(0, good.size() - 1), TWorkFileRead::Damaged},
      {"bytes after", good + "p", TWorkFileRead::Damaged},
      {"a letter of no role", json(R"("text":3,"roles":1,"caret":0,"name":"",)" + level) + "1+2q",
       TWorkFileRead::Damaged},
      {"negative size", json(R"("text":-1,"roles":4,"caret":0,"name":"",)" + level) + "1+2t",
       TWorkFileRead::Damaged},
      {"caret a fraction", json(R"("text":3,"roles":1,"caret":0.5,"name":"",)" + level) + "1+2t",
       TWorkFileRead::Damaged},
      {"name a number", json(R"("text":3,"roles":1,"caret":0,"name":1,)" + level) + "1+2t",
       TWorkFileRead::Damaged},
      {"no level", json(R"("text":3,"roles":1,"caret":0,"name":"")") + "1+2t",
       TWorkFileRead::Damaged},
      {"a task not a pair",
       json(
           R"("text":3,"roles":1,"caret":0,"name":"","level":{"current":1,"row":0,"tasks":[["1+2"]]})") +
           "1+2t",
       TWorkFileRead::Damaged},
      {"a size beyond int",
       json(R"("text":4294967299,"roles":1,"caret":0,"name":"",)" + level) + "1+2t",
       TWorkFileRead::Damaged},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadWorkFile(c.Bytes).State, c.State) << c.Name;
}

// --- The name line and the saved text file -----------------------------------------------------

TEST(NameLine, TheNameRunsToTheLastComma) {
  struct TCase {
    const char* Line;
    std::optional<std::string> Name;
    std::string Date;
  };
  const TCase cases[] = {
      {"# Kalvora: M\xC3\xBCller, Anna, 15.12.2026", "M\xC3\xBCller, Anna", "15.12.2026"},
      {"# Kalvora: Ana, 01.02.2026", "Ana", "01.02.2026"},
      {"  #Kalvora:Ana,1.2.2026 ", "Ana", "1.2.2026"},
      {"# Kalvora: Ana", "Ana", ""},
      {"# Kalvora: , 01.02.2026", "", "01.02.2026"},
      {"# Notiz", std::nullopt, ""},
      {"Kalvora: Ana, 01.02.2026", std::nullopt, ""},
  };
  for (const TCase& c : cases) {
    const std::optional<TNameLine> read = ReadNameLine(c.Line);
    ASSERT_EQ(read.has_value(), c.Name.has_value()) << c.Line;
    if (!read) continue;
    EXPECT_EQ(read->Name, *c.Name) << c.Line;
    EXPECT_EQ(read->Date, c.Date) << c.Line;
  }
  const std::optional<TNameLine> back = ReadNameLine(NameLine("M\xC3\xBCller, Anna", "15.12.2026"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name, "M\xC3\xBCller, Anna");
  EXPECT_EQ(back->Date, "15.12.2026");
}

TEST(SavedTextFile, ReadsBackTheDisplayWithoutItsNameLine) {
  const std::string file =
      SavedTextFile("M\xC3\xBCller, Anna", "15.12.2026", {"1+2*3\n1+6\n", "", ""});
  EXPECT_EQ(file, "# Kalvora: M\xC3\xBCller, Anna, 15.12.2026\n1+2*3\n1+6\n");
  EXPECT_EQ(ReadNameLine(file.substr(0, file.find('\n')))->Name, "M\xC3\xBCller, Anna");
  EXPECT_EQ(OpenedText(file).Text, "1+2*3\n1+6\n");
  EXPECT_EQ(OpenedText(file).Roles, "");
  struct TCase {
    const char* Name;
    std::string File;
    std::string Text;
  };
  const TCase cases[] = {
      {"no line break at the end", SavedTextFile("Ana", "1.2.2026", {"1+2", "", ""}), "1+2"},
      {"only the name line", "# Kalvora: Ana, 01.02.2026\n", ""},
      {"no name line", "1+2\n# Kalvora: Ana, 1.2.2026\n", "1+2\n# Kalvora: Ana, 1.2.2026\n"},
      {"a name line written by hand", "#Kalvora:Ana\n1+2", "1+2"},
      {"another comment first", "# Notiz\n1+2\n", "# Notiz\n1+2\n"},
      {"Windows line ends", "# Kalvora: Ana, 1.2.2026\r\n1+2\r\n3\r\n", "1+2\n3\n"},
      {"Latin-1",
       "\xDC"
       "bung\n",
       "\xC3\x9C"
       "bung\n"},
      {"empty", "", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(OpenedText(c.File).Text, c.Text) << c.Name;
}

TEST(SavedTextFile, MarksWhoWroteEachLineAndTheSheet) {
  // A sheet's task worked with a step, Tipp's line below a struck one, and the pupil's lines.
  TSavedDisplay display;
  display.Text = "# 1.\n3+4\xC2\xB7" "5\n3+20\n\n# 2.\n9-2-3\n9-1\n7-3\n4\n";
  display.Roles = "ptsppppxh";
  display.Sheet = "2-12-4711";
  const std::string file = SavedTextFile("Ana", "1.2.2026", display);
  EXPECT_EQ(file,
            "# Kalvora: Ana, 1.2.2026\n"
            "# Blatt: 2-12-4711\n"
            "# 1.\n"
            "3+4\xC2\xB7" "5  # Aufgabe\n"
            "3+20  # Rechenschritt\n"
            "\n"
            "# 2.\n"
            "9-2-3\n"
            "9-1\n"
            "7-3  # gestrichen\n"
            "4  # Tipp\n");
  const TSavedDisplay back = OpenedText(file);
  EXPECT_EQ(back.Text, display.Text);
  EXPECT_EQ(back.Sheet, display.Sheet);
  EXPECT_EQ(back.Roles, display.Roles);
  // Marks on lines that carry none when read: an empty line, a comment.
  EXPECT_EQ(SavedTextFile("Ana", "1.2.2026", {"\n# x\n", "ss", ""}),
            "# Kalvora: Ana, 1.2.2026\n\n# x\n");
}

}  // namespace
}  // namespace kalvora::testing
