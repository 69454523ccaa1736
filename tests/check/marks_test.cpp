// The marks of a saved file's lines: read back as the roles they were written for, and no
// line taken for marked that a pupil could have typed as a term.
#include "check/marks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/blocks.h"

namespace kalvora::testing {
namespace {

TEST(Marks, ReadBackAsWritten) {
  for (const TLineMark mark :
       {TLineMark::Aufgabe, TLineMark::Rechenschritt, TLineMark::Tipp, TLineMark::Gestrichen}) {
    const std::string line = WithMark("2·3+4", mark);
    const TMarkedLine read = ReadMark(line);
    EXPECT_EQ(read.Text, "2·3+4") << line;
    EXPECT_EQ(read.Mark, mark) << line;
    EXPECT_EQ(read.Role, RoleOfMark(mark)) << line;
  }
  EXPECT_EQ(WithMark("6+20", TLineMark::Tipp), "6+20  # Tipp");
  EXPECT_EQ(WithMark("6+20", TLineMark::None), "6+20");
  EXPECT_EQ(RoleOfMark(TLineMark::Aufgabe), TLineRole::Task);
  EXPECT_EQ(RoleOfMark(TLineMark::Rechenschritt), TLineRole::Shown);
  EXPECT_EQ(RoleOfMark(TLineMark::Tipp), TLineRole::Shown);
  EXPECT_EQ(RoleOfMark(TLineMark::Gestrichen), TLineRole::Struck);
}

TEST(Marks, OnlyAnExactMarkAtTheEndCounts) {
  struct TCase {
    const char* Line;
    const char* Text;
    TLineMark Mark;
  };
  const TCase cases[] = {
      {"6+20", "6+20", TLineMark::None},
      {"6+20  # Tipp  ", "6+20", TLineMark::Tipp},  // blanks after it
      {"6+20  # Tipp\r", "6+20", TLineMark::Tipp},  // a CR LF file
      {"= 6+20  # Rechenschritt", "= 6+20", TLineMark::Rechenschritt},
      {"6+20 # Tipp", "6+20 # Tipp", TLineMark::None},  // one blank: no mark
      {"6+20  #Tipp", "6+20  #Tipp", TLineMark::None},
      {"6+20  # tipp", "6+20  # tipp", TLineMark::None},  // the word as written
      {"6+20  # Tipps", "6+20  # Tipps", TLineMark::None},
      {"  # Tipp", "  # Tipp", TLineMark::None},  // only a mark: a comment
      {"# 1.  # Aufgabe", "# 1.  # Aufgabe", TLineMark::None},
      {"", "", TLineMark::None},
  };
  for (const TCase& c : cases) {
    const TMarkedLine read = ReadMark(c.Line);
    EXPECT_EQ(read.Text, c.Text) << c.Line;
    EXPECT_EQ(read.Mark, c.Mark) << c.Line;
  }
}

// The block loop reads a saved file's marks back as roles: the text without its mark, and
// the blocks as the display finds them, a task line of «Aufgabe» holding its block over
// blank lines until it is finished.
TEST(Marks, TheBlockLoopReadsThemBackAsRoles) {
  using TBlock = std::vector<std::pair<std::string, TLineRole>>;
  constexpr TLineRole P = TLineRole::Pupil, A = TLineRole::Task, S = TLineRole::Shown,
                      X = TLineRole::Struck;
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<TBlock> Blocks;
  };
  const TCase cases[] = {
      {"marks taken off, the lines' length with them",
       {"2+3*4  # Aufgabe", "2+12  # Rechenschritt", "2+21  # gestrichen", "14  # Tipp"},
       {{{"2+3*4", A}, {"2+12", S}, {"2+21", X}, {"14", S}}}},
      {"an unfinished task runs over blank lines to the next task line",
       {"2+3*4  # Aufgabe", "", "2+12", "", "7-1  # Aufgabe", "6"},
       {{{"2+3*4", A}, {"2+12", P}}, {{"7-1", A}, {"6", P}}}},
      {"a finished task ends at a blank line",
       {"2+3*4  # Aufgabe", "2+12", "14", "", "1+1", "2"},
       {{{"2+3*4", A}, {"2+12", P}, {"14", P}}, {{"1+1", P}, {"2", P}}}},
      {"a task line ends the pupil's block above it",
       {"1+1", "2", "2+3*4  # Aufgabe", "2+12"},
       {{{"1+1", P}, {"2", P}}, {{"2+3*4", A}, {"2+12", P}}}},
      {"without marks, blank lines part blocks",
       {"2+3*4", "", "2+12", "# Kalvora: Anna"},
       {{{"2+3*4", P}}, {{"2+12", P}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStepChecker checker;
    std::vector<TBlock> blocks;
    size_t next = 0;
    ForEachBlock(
        [&](TInputLine& line) {
          if (next == c.Lines.size()) return false;
          line.Text = c.Lines[next++];
          line.Length = line.Text.size();
          return true;
        },
        {[&] {
           checker.StartBlock("x", "y");
           blocks.emplace_back();
         },
         [&](const TInputLine& line, TLineRole role) {
           EXPECT_EQ(line.Length, line.Text.size());
           checker.NextLine(line.Text, line.Length, role);
           blocks.back().emplace_back(line.Text, role);
         },
         [&] { checker.EndBlock(); },
         {},
         [&] { return checker.FinishedTask(); }});
    EXPECT_EQ(blocks, c.Blocks);
  }
}

}  // namespace
}  // namespace kalvora::testing
