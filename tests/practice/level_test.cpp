// The level of "&Aufgabe": up after two tasks finished in a row, down after two wrong ones in
// a row, moved only by the checks of its own tasks.
#include "practice/level.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_messages.h"

namespace kalvora::testing {
namespace {

// --- The level of "&Aufgabe" -----------------------------------------------------------------

TBlockCheck Finished(const std::string& task, bool generated = true) {
  TBlockCheck check;
  check.Task = task;
  check.Finished = true;
  check.GeneratedTask = generated;
  check.RolesKnown = true;
  return check;
}

TBlockCheck FoundWrong(const std::string& task, bool generated = true) {
  TBlockCheck check;
  check.Task = task;
  check.FirstWrong = 1;
  check.GeneratedTask = generated;
  check.RolesKnown = true;
  return check;
}

TEST(PracticeLevel, TwoFinishedTasksOfTheLevelInARowGoUpTwoWrongTasksGoDown) {
  TPracticeLevel level;
  EXPECT_EQ(level.Level(), 1);
  level.Generated("1+2*3");
  EXPECT_EQ(level.Checked(Finished("1+2*3")), 0);
  EXPECT_EQ(level.Checked(Finished("1+2*3")), 0);  // the same block again counts once
  level.Checked(Finished("4*4-2", false));         // a task of the learner's own does not count
  level.Generated("4*4-2");
  level.Checked(Finished("4*4-2", false));  // nor one typed like a generated one
  EXPECT_EQ(level.Level(), 1);
  level.Generated("2*3-1");
  EXPECT_EQ(level.Checked(Finished("2*3-1")), 1);
  EXPECT_EQ(level.Level(), 2);

  level.Generated("(1+2)*3");
  level.Checked(Finished("(1+2)*3"));
  level.Generated("(2+2)*3");
  EXPECT_EQ(level.Checked(FoundWrong("(2+2)*3")), 0);  // breaks the row, one slip stays
  EXPECT_EQ(level.Checked(FoundWrong("(2+2)*3")), 0);  // once per task
  EXPECT_EQ(level.Level(), 2);
  level.Generated("(3+2)*3");
  level.Checked(Finished("(3+2)*3"));  // a right one between breaks the wrong row
  level.Generated("(4+2)*3");
  EXPECT_EQ(level.Checked(FoundWrong("(4+2)*3")), 0);
  EXPECT_EQ(level.Level(), 2);
  level.Generated("(5+2)*3");
  EXPECT_EQ(level.Checked(FoundWrong("(5+2)*3")), -1);  // the second wrong in a row goes down
  EXPECT_EQ(level.Level(), 1);
  level.Checked(FoundWrong("9*9-1", false));  // the learner's own task: nothing
  for (const char* task : {"5-1*2", "6-1*2"}) {
    level.Generated(task);
    level.Checked(FoundWrong(task));
  }
  EXPECT_EQ(level.Level(), 1);  // never below 1

  // A task made at level 1 does not count once the level has changed.
  for (const char* task : {"9-2*3", "8-2*3", "7-2*3"})
    level.Generated(task);
  level.Checked(Finished("9-2*3"));
  level.Checked(Finished("8-2*3"));
  ASSERT_EQ(level.Level(), 2);
  level.Checked(Finished("7-2*3"));
  level.Generated("(2+3)*4");
  level.Checked(Finished("(2+3)*4"));
  EXPECT_EQ(level.Level(), 2);

  for (const char* task : {"(5+3)*2", "(6+3)*2", "(7+3)*2", "(8+3)*2"}) {
    level.Generated(task);
    level.Checked(Finished(task));
  }
  EXPECT_EQ(level.Level(), 3);  // never above 3
}

TEST(PracticeLevel, ARightButUnfinishedBlockNeitherCountsNorBreaksTheRow) {
  TPracticeLevel level;
  level.Generated("1+2*3");
  level.Checked(Finished("1+2*3"));
  level.Generated("2+2*3");
  TBlockCheck unfinished;
  unfinished.Task = "2+2*3";
  unfinished.GeneratedTask = true;
  unfinished.RolesKnown = true;
  level.Checked(unfinished);
  EXPECT_EQ(level.Level(), 1);
  level.Checked(Finished("2+2*3"));
  EXPECT_EQ(level.Level(), 2);
}

// A caller that keeps no roles: a task counts by its text, once.
TEST(PracticeLevel, WithoutRolesATaskCountsByItsText) {
  TPracticeLevel level;
  TStepChecker checker;
  level.Generated("1+2*3");
  level.Checked(checker.CheckBlockAt({"1+2*3", "1+6", "7"}, 0, "x", "y"));
  level.Checked(checker.CheckBlockAt({"9+2*3", "9+6", "15"}, 0, "x", "y"));  // not generated
  EXPECT_EQ(level.Level(), 1);
  level.Generated("2+2*3");
  EXPECT_EQ(level.Checked(checker.CheckBlockAt({"2+2*3", "2+6", "8"}, 0, "x", "y")), 1);
}

// Through the check itself, with the roles the window keeps: a block holding a step the
// program showed moves nothing, and uses its task up.
TEST(PracticeLevel, MovesByTheChecksOfAufgabeBlocks) {
  using L = TLineRole;
  TPracticeLevel level;
  TStepChecker checker;
  level.Generated("2+3*4");
  const std::vector<std::string> shown = {"2+3*4", "2+12", "14"};
  const TBlockCheck helped = checker.CheckBlockAt(shown, {L::Task, L::Shown}, 2, "x", "y");
  EXPECT_TRUE(helped.Finished);
  EXPECT_TRUE(helped.Shown);
  EXPECT_EQ(level.Checked(helped), 0);
  EXPECT_TRUE(level.State().Tasks.empty());

  level.Generated("1+2*3");
  level.Checked(checker.CheckBlockAt({"1+2*3", "1+6", "7"}, {L::Task}, 0, "x", "y"));
  // The answer only is right: it counts in the row.
  level.Generated("2+2*3");
  const TBlockCheck ahead = checker.CheckBlockAt({"2+2*3", "8"}, {L::Task}, 0, "x", "y");
  EXPECT_TRUE(ahead.Ahead);
  EXPECT_EQ(level.Checked(ahead), 1);
  ASSERT_EQ(level.Level(), 2);
  level.Generated("2+3*4");
  const std::vector<std::string> wrong = {"2+3*4", "", "5*4"};
  const TBlockCheck once = checker.CheckBlockAt(wrong, {L::Task}, 2, "x", "y");
  EXPECT_TRUE(once.GeneratedTask);
  ASSERT_EQ(once.FirstWrong, std::optional<size_t>(2)) << "the empty line does not split it";
  EXPECT_EQ(level.Checked(once), 0);
  level.Generated("3+3*4");
  EXPECT_EQ(level.Checked(checker.CheckBlockAt({"3+3*4", "6*4"}, {L::Task}, 0, "x", "y")), -1);
  EXPECT_EQ(level.Checked(checker.CheckBlockAt(wrong, {L::Task}, 2, "x", "y")), 0);
  EXPECT_EQ(level.Level(), 1);
  EXPECT_EQ(texts::LevelChanged(2), "Weiter mit Stufe 2.");
  EXPECT_EQ(texts::LevelName(3), "Stufe 3");
}

}  // namespace
}  // namespace kalvora::testing
