// Term text normalisation: bracketing the first negative operand, stripping brackets
// around plain numbers, the integer check and the pattern search.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

struct TTextCase {
  std::string Text;
  std::string Result;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
  *os << test::Shown(c.Text);
}

class BracketFirstNegativeTest : public testing::TestWithParam<TTextCase> {};

TEST_P(BracketFirstNegativeTest, BracketsOneNegativeOperand) {
  EXPECT_EQ(BracketFirstNegative(GetParam().Text), GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BracketFirstNegativeTest,
    testing::Values(
        // the pair chosen, in the order "+-", "--", "*-", "/-", then a leading "-"
        TTextCase{"3--5", "3-(-5)"}, TTextCase{"8/-2", "8/(-2)"}, TTextCase{"3--5+-2", "3--5+(-2)"},
        TTextCase{"2/-3*-4", "2/-3*(-4)"}, TTextCase{"-5+-3", "-5+(-3)"}, TTextCase{"--3", "-(-3)"},
        TTextCase{"3+-", "3+(-)"}, TTextCase{"-5*3", "(-5)*3"}, TTextCase{"-12-3", "(-12)-3"},
        TTextCase{"-5", "(-5)"}, TTextCase{"-", "(-)"}, TTextCase{"-+3", "(-)+3"},
        TTextCase{"x*-y", "x*(-y)"},
        // only the negative operand goes inside, never what follows it
        TTextCase{"2*-3+4", "2*(-3)+4"}, TTextCase{"3+-5*2", "3+(-5)*2"},
        TTextCase{"1+-2+-3+", "1+(-2)+-3+"}, TTextCase{"(2*-3)+1", "(2*(-3))+1"},
        TTextCase{"2*- 3+1", "2*(- 3)+1"},
        // a bracketed operand, or a name with its bracketed argument, up to the matching ")"
        TTextCase{"-(2+3)", "(-(2+3))"}, TTextCase{"-ABS(2-5)*3", "(-ABS(2-5))*3"},
        TTextCase{"2*-((1+2)*3)+4", "2*(-((1+2)*3))+4"},
        TTextCase{"2*-abs(x-(1))-1", "2*(-abs(x-(1)))-1"},
        // to the end of the text when that bracket is never closed
        TTextCase{"2*-(3+4", "2*(-(3+4)"}, TTextCase{"-ABS(3", "(-ABS(3)"},
        // no case matches
        TTextCase{"3-5", "3-5"}, TTextCase{"(-5)*2", "(-5)*2"}, TTextCase{"", ""}));

class StripNumberBracketsTest : public testing::TestWithParam<TTextCase> {};

TEST_P(StripNumberBracketsTest, RemovesBracketsAroundPlainNumbers) {
  EXPECT_EQ(StripNumberBrackets(GetParam().Text), GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StripNumberBracketsTest,
    testing::Values(
        // the whole text is one bracketed integer: written back in decimal
        TTextCase{"(5)", "5"}, TTextCase{"(-5)", "-5"}, TTextCase{"(+5)", "5"},
        TTextCase{"( 7)", "7"}, TTextCase{"($10)", "16"}, TTextCase{"(05)", "5"},
        TTextCase{"(-2147483648)", "-2147483648"},
        // the scan: unsigned digits in brackets, as typed, one level per call
        TTextCase{"((5))", "(5)"}, TTextCase{"(12)*(3)", "12*3"}, TTextCase{"2*(3)+(4)", "2*3+4"},
        TTextCase{"((2)+3)", "(2+3)"}, TTextCase{"3*(05)", "3*05"}, TTextCase{"-(5)", "-5"},
        TTextCase{"(2147483648)", "2147483648"}, TTextCase{"3+()", "3+"}, TTextCase{"()", ""},
        // brackets that stay
        TTextCase{"3*(-5)", "3*(-5)"}, TTextCase{"3+( 7)", "3+( 7)"}, TTextCase{"(3+4)", "(3+4)"},
        TTextCase{"2*(", "2*("}, TTextCase{"", ""},
        // removing the pair would glue the number to a neighbour
        TTextCase{"(5)(6)", "(5)(6)"}, TTextCase{"2(3)", "2(3)"}, TTextCase{"()(5)", "()(5)"},
        TTextCase{"ABS(3)", "ABS(3)"}, TTextCase{"(3)x", "(3)x"}, TTextCase{"(3)4", "(3)4"},
        TTextCase{"(1)(2)+(3)", "(1)(2)+3"}));

struct TCheckCase {
  std::string Text;
  int32_t Status;
  int32_t Value;
};

void PrintTo(const TCheckCase& c, std::ostream* os) {
  *os << test::Shown(c.Text);
}

class CheckIntegerTest : public testing::TestWithParam<TCheckCase> {};

TEST_P(CheckIntegerTest, StatusAndValue) {
  const TCheckCase& c = GetParam();
  int32_t value = 12345;
  EXPECT_EQ(CheckInteger(c.Text, value), c.Status) << "«" << c.Text << "»";
  EXPECT_EQ(value, c.Value) << "«" << c.Text << "»";
}

INSTANTIATE_TEST_SUITE_P(Table, CheckIntegerTest,
                         testing::Values(TCheckCase{"5", 0, 5}, TCheckCase{" 5", 0, 5},
                                         TCheckCase{"5 ", -1, 0}, TCheckCase{"-0", 0, 0},
                                         TCheckCase{"x10", 0, 16}, TCheckCase{"$FFFFFFFF", 0, -1},
                                         TCheckCase{"-2147483648", 0, -2147483647 - 1},
                                         TCheckCase{"2147483648", -1, 0}, TCheckCase{"(5)", -1, 0},
                                         TCheckCase{"", -1, 0}, TCheckCase{"0x", -1, 0}));

struct TPosCase {
  std::string Pattern;
  std::string Text;
  int32_t Start;
  int32_t Result;
};

void PrintTo(const TPosCase& c, std::ostream* os) {
  *os << test::Shown(c.Pattern) << " in " << test::Shown(c.Text) << " from " << c.Start;
}

class PosFromTest : public testing::TestWithParam<TPosCase> {};

TEST_P(PosFromTest, FirstOccurrenceAtOrAfterStart) {
  const TPosCase& c = GetParam();
  EXPECT_EQ(PosFrom(c.Pattern, c.Text, c.Start), c.Result)
      << "«" << c.Pattern << "» in «" << c.Text << "» from " << c.Start;
}

INSTANTIATE_TEST_SUITE_P(Table, PosFromTest,
                         testing::Values(TPosCase{"(", "(5)", 1, 1}, TPosCase{"(", "(5)", 2, 0},
                                         TPosCase{"(", "12*(3)", 2, 4}, TPosCase{"(", "(5)", 0, 0},
                                         TPosCase{"(", "(5)", 4, 0}, TPosCase{"", "abc", 1, 0},
                                         TPosCase{"(", "", 1, 0}, TPosCase{"(", "(5)", -3, 0},
                                         TPosCase{")", "(5)", 3, 3},
                                         TPosCase{"+-", "3--5+-2", 1, 5},
                                         TPosCase{"ab", "xab", 3, 0}, TPosCase{"abcd", "abc", 1, 0},
                                         TPosCase{"a", "Aa", 1, 2}));

}  // namespace
}  // namespace kalvora
