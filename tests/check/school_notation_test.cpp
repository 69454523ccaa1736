// The school's notation through the check's routine: the table of drift cases (every block
// right, with its result, read as a stream and at the caret), a school line judged as its
// twin in the compiler's signs with positions counted as typed, and the reading of single
// lines (bars, "=", blanks, comments and headings).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "check/blocks.h"
#include "check/check.h"
#include "engine/school_signs.h"
#include "school_notation_cases.h"
#include "step/plain_window.h"

namespace kalvora::testing {
namespace {

class NotationCaseTest : public ::testing::TestWithParam<TNotationCase> {};

TEST_P(NotationCaseTest, EveryBlockIsRightAsAStream) {
  const TNotationCase& c = GetParam();
  TStepChecker checker;
  std::vector<std::string> results;
  size_t i = 0;
  ForEachBlock(
      [&](TInputLine& line) {
        if (i == c.Lines.size()) return false;
        line.Text = c.Lines[i++];
        line.Length = line.Text.size();
        return true;
      },
      {[&] { checker.StartBlock("x", "y"); },
       [&](const TInputLine& line, TLineRole role) {
         const TLineVerdict& v = checker.NextLine(line.Text, line.Length, role);
         EXPECT_NE(v.Kind, TLineKind::Wrong) << "«" << line.Text << "»: " << v.Message;
       },
       [&] {
         const TBlockCheck check = checker.EndBlock();
         EXPECT_FALSE(check.FirstWrong);
         results.push_back(check.Finished ? check.Result : "unfinished");
       },
       {},
       {}});
  EXPECT_EQ(results, c.Results);
}

TEST_P(NotationCaseTest, TheLastBlockIsRightAtTheCaret) {
  const TNotationCase& c = GetParam();
  const TBlockCheck check = CheckBlockAt(c.Lines, c.Lines.size() - 1, "x", "y");
  EXPECT_FALSE(check.FirstWrong) << check.Message;
  EXPECT_TRUE(check.Finished) << check.Message;
  EXPECT_EQ(check.Result, c.Results.back());
  // A comment or heading line is never a block's line, at either end nor judged within.
  ASSERT_FALSE(check.Verdicts.empty());
  EXPECT_FALSE(IsSkippedLine(c.Lines[check.First]));
  EXPECT_FALSE(IsSkippedLine(c.Lines[check.First + check.Verdicts.size() - 1]));
  for (size_t k = 0; k < check.Verdicts.size(); ++k) {
    if (IsSkippedLine(c.Lines[check.First + k])) {
      EXPECT_EQ(check.Verdicts[k].Kind, TLineKind::Blank) << c.Lines[check.First + k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drift, NotationCaseTest, ::testing::ValuesIn(NotationCases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char ch : info.param.Name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(SchoolNotation, TheTermFieldStepsWithTheSignsAsTyped) {
  for (const TTermFieldCase& c : TermFieldCases()) {
    SCOPED_TRACE(c.Typed);
    TPlainWindow window;
    window.Term = c.Typed;
    for (int click = 0; click < 10 && window.Click().Enabled;)
      ++click;
    EXPECT_EQ(window.Lines, c.Lines);
  }
}

// A line in school signs gets the verdict of the same line in the compiler's signs; a
// position in a message counts characters as typed, a sign of several bytes as one.
TEST(SchoolNotation, ALineIsJudgedAsItsTwinInTheCompilersSigns) {
  struct TTwin {
    std::vector<std::string> School;
    std::vector<std::string> Ascii;
  };
  const TTwin twins[] = {
      {{"3\u22C5\u22C54"}, {"3**4"}},        {{"2+3\u00B74", "2+12+"}, {"2+3*4", "2+12+"}},
      {{"12\u00F7(4", "3"}, {"12/(4", "3"}}, {{"|\u22124|+2", "4+2+"}, {"ABS(-4)+2", "4+2+"}},
      {{"2\u00B73+1", "7"}, {"2*3+1", "7"}}, {{"= 8:2", "= 4\u00B71"}, {"8/2", "4*1"}},
  };
  for (const TTwin& twin : twins) {
    SCOPED_TRACE(twin.School.back());
    const TBlockCheck school = CheckBlockAt(twin.School, 0, "x", "y");
    const TBlockCheck ascii = CheckBlockAt(twin.Ascii, 0, "x", "y");
    ASSERT_EQ(school.Verdicts.size(), ascii.Verdicts.size());
    for (size_t i = 0; i < school.Verdicts.size(); ++i) {
      EXPECT_EQ(KindName(school.Verdicts[i].Kind), std::string(KindName(ascii.Verdicts[i].Kind)));
      EXPECT_EQ(school.Verdicts[i].Message, ascii.Verdicts[i].Message);
    }
    EXPECT_EQ(school.Message, ascii.Message);
  }
  // Where a bar or a dropped "=" makes the twin longer or shorter, the position is still
  // counted in the line as typed.
  struct TPosition {
    std::vector<std::string> Lines;
    std::string Place;
  };
  const TPosition positions[] = {
      {{"|\u221245"}, "Stelle 5 "},  // one past «|−45»
      {{"2\u00B73", "==6"}, "Stelle 2 "},
      {{" = 2\u00B7\u00B73"}, "Stelle 6 "},
  };
  for (const TPosition& p : positions) {
    const TBlockCheck check = CheckBlockAt(p.Lines, 0, "x", "y");
    EXPECT_NE(check.Message.find(p.Place), std::string::npos) << check.Message;
  }
}

TEST(SchoolNotation, ReadsALineInTheCompilersSigns) {
  struct TRead {
    std::string Line;
    TBlankRule Rule;
    std::string Text;
  };
  const TRead reads[] = {
      {"|-4|+|2-|3||", TBlankRule::Loose, "ABS(-4)+ABS(2-ABS(3))"},
      {"2|3|", TBlankRule::Loose, "2|3|"},  // a bar after an operand with none open stays
      {"|4", TBlankRule::Loose, "ABS(4"},
      {" = =2", TBlankRule::Loose, "=2"},  // one "=" only
      {"2=2", TBlankRule::Loose, "2=2"},
      {"1\t2 \u00B7\u00A03", TBlankRule::Loose, "1 2*3"},
      {"1\t2 \u00B7\u00A03", TBlankRule::Drop, "12*3"},
      {"a\u2013b\u2212c:d\u00F7e", TBlankRule::Drop, "a-b-c/d/e"},
  };
  for (const TRead& read : reads) {
    TSchoolReading reading;
    ReadSchoolNotation(read.Line, read.Rule, true, reading);
    EXPECT_EQ(reading.Text, read.Text) << read.Line;
    ASSERT_EQ(reading.Origin.size(), reading.Text.size());
  }
}

TEST(SchoolNotation, BlankCommentAndHeadingLines) {
  struct TLine {
    std::string Text;
    bool Blank, Comment, Heading;
  };
  const TLine lines[] = {
      {"", true, false, false},
      {" \t\u00A0\u202F", true, false, false},
      {"\t# Kalvora: Anna, 15.12.2026", false, true, false},
      {"Aufgabe 2:", false, false, true},
      {"\u00DCbung:\t", false, false, true},
      {"12:", false, false, false},  // no letter: a term, judged
      {"x:", false, false, true},
      {"Aufgabe 2: 3+4", false, false, false},
      {"2+3", false, false, false},
  };
  for (const TLine& line : lines) {
    EXPECT_EQ(IsBlankLine(line.Text), line.Blank) << line.Text;
    EXPECT_EQ(IsCommentLine(line.Text), line.Comment) << line.Text;
    EXPECT_EQ(IsHeadingLine(line.Text), line.Heading) << line.Text;
  }
}

// A comment or heading line between two blocks separates nothing; the caret on one (or on a
// run of nothing else) counts as on an empty line.
TEST(SchoolNotation, TheCaretOnACommentLine) {
  const std::vector<std::string> lines = {"2+3", "5", "", "# nur ein Kommentar", "", "4+4"};
  const TBlockCheck above = CheckBlockAt(lines, 3, "x", "y");
  EXPECT_EQ(above.First, 0u);
  EXPECT_EQ(above.Result, "5");
  const std::vector<std::string> joined = {"2+3", "5", "# Kommentar", "4+4"};
  const TBlockCheck one = CheckBlockAt(joined, 2, "x", "y");
  EXPECT_EQ(one.Verdicts.size(), 4u);
  EXPECT_EQ(one.Verdicts[3].Reason, TWrongReason::AfterEnd);
}

}  // namespace
}  // namespace kalvora::testing
