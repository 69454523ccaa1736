// The marks of a saved file's lines: read back as the roles they were written for, and no
// line taken for marked that a pupil could have typed as a term.
#include "check/marks.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvora::testing {
namespace {

TEST(Marks, ReadBackAsWritten) {
  for (const TLineMark mark : {TLineMark::Aufgabe, TLineMark::Rechenschritt, TLineMark::Tipp,
                               TLineMark::Gestrichen}) {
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
      {"6+20  # Tipp  ", "6+20", TLineMark::Tipp},         // blanks after it
      {"6+20  # Tipp\r", "6+20", TLineMark::Tipp},         // a CR LF file
      {"= 6+20  # Rechenschritt", "= 6+20", TLineMark::Rechenschritt},
      {"6+20 # Tipp", "6+20 # Tipp", TLineMark::None},     // one blank: no mark
      {"6+20  #Tipp", "6+20  #Tipp", TLineMark::None},
      {"6+20  # tipp", "6+20  # tipp", TLineMark::None},   // the word as written
      {"6+20  # Tipps", "6+20  # Tipps", TLineMark::None},
      {"  # Tipp", "  # Tipp", TLineMark::None},           // only a mark: a comment
      {"# 1.  # Aufgabe", "# 1.  # Aufgabe", TLineMark::None},
      {"", "", TLineMark::None},
  };
  for (const TCase& c : cases) {
    const TMarkedLine read = ReadMark(c.Line);
    EXPECT_EQ(read.Text, c.Text) << c.Line;
    EXPECT_EQ(read.Mark, c.Mark) << c.Line;
  }
}

}  // namespace
}  // namespace kalvora::testing
