// Worked clicks of the step button, from a fresh window, through the Qt-free interface.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "step/plain_window.h"
#include "worked_clicks.h"

namespace kalvora::testing {
namespace {

// Drives TPlainWindow objects through clicks of the step button and compares what each click
// returns and leaves behind. The parameterised test runs once for each row of WorkedTerms(); the
// single tests look at the outcome record, the hidden memo, an edit between clicks and a term too
// large for the code area. A window is kept for all clicks of a term, so each click starts from
// the state the last one left.
class WorkedClicks : public ::testing::TestWithParam<TWorkedTerm> {};

TEST_P(WorkedClicks, AsListed) {
  const TWorkedTerm& row = GetParam();
  TPlainWindow window;
  window.Term = row.Typed;
  for (size_t i = 0; i < row.Clicks.size(); ++i) {
    SCOPED_TRACE("term «" + row.Typed + "», click " + std::to_string(i + 1));
    const TWorkedClick& want = row.Clicks[i];
    // TermWrites runs on over the window's life, so the count is taken before the click and only
    // the difference is judged. No write at all also passes.
    const int writes = window.TermWrites;
    const TClick got = window.Click();
    EXPECT_EQ(got.Lines, want.Lines);
    EXPECT_EQ(got.Term, want.Term);
    EXPECT_EQ(got.Value, want.Value);
    EXPECT_EQ(got.Enabled, want.Enabled);
    EXPECT_EQ(got.Beeps, want.Beeps);
    EXPECT_EQ(got.Message(), want.Message);
    EXPECT_LE(window.TermWrites - writes, 1) << "the term field is written once per click";
  }
}

INSTANTIATE_TEST_SUITE_P(, WorkedClicks, ::testing::ValuesIn(WorkedTerms()));

// How the step reports the end of a click, which kalvora-term turns into its exit status.
TEST(Step, TheOutcomeSaysHowTheClickEnded) {
  struct TCase {
    std::string Term;
    TStepEnd End;
    int32_t UnevenDivisions = 0;
    std::string_view Fault = {};
    TCompileError ErrorKind = TCompileError::None;
    int32_t ErrorPos = 0;
    int32_t Value = 0;
  };
  // A case lists fields only as far as they differ from the defaults. In «7/2+9/4» both divisions
  // leave a remainder, hence 2 uneven divisions and 3+2 = 5; in «7/2+» the missing operand is
  // reported at 5, one past the four characters.
  const TCase cases[] = {
      {"", TStepEnd::EmptyTerm},
      {"(5)", TStepEnd::SingleInteger},
      {"7/2+5/0", TStepEnd::Fault, 1, kDivisionByZero},
      {"99999*99999", TStepEnd::Fault, 0, kIntegerOverflow},
      {"7/2+", TStepEnd::CompileError, 1, {}, TCompileError::OperandExpected, 5},
      {"1/x", TStepEnd::RunFailed},
      {"7/2+9/4", TStepEnd::Value, 2, {}, TCompileError::None, 0, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("term «" + c.Term + "»");
    TPlainWindow window;
    window.Term = c.Term;
    const TStepOutcome outcome = window.Click().Outcome;
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.UnevenDivisions, c.UnevenDivisions);
    EXPECT_EQ(outcome.Fault, c.Fault);
    EXPECT_EQ(outcome.ErrorKind, c.ErrorKind);
    EXPECT_EQ(outcome.ErrorPos, c.ErrorPos);
    EXPECT_EQ(outcome.Value, c.Value);
  }
}

TEST(Step, AfterACompileErrorTheListingStillReachesTheHiddenMemo) {
  TPlainWindow window;
  window.Term = "2+";
  window.Click();
  EXPECT_EQ(window.ListingMemo, "Push\r\n2\r\n+\r\nStop\r\n");
}

TEST(Step, ADivisionFaultLeavesTheHiddenMemoAndValueAlone) {
  TPlainWindow window;
  window.Term = "6/3+4/2";
  window.Click();
  // The first click has filled the memo and set the value to 2+2 = 4, so the faulty term has
  // something it could wrongly overwrite.
  const std::string memo = window.ListingMemo;
  window.Term = "1+1/0";
  const TClick click = window.Click();
  EXPECT_EQ(click.Message(), kDivisionByZero);
  EXPECT_EQ(window.ListingMemo, memo);
  EXPECT_EQ(window.Value, "4");
}

TEST(Step, TheUserMayEditTheTermBetweenClicks) {
  TPlainWindow window;
  window.Term = "2+";
  window.Click();
  ASSERT_FALSE(window.Enabled);
  window.Enabled = true;  // the term field received the focus again
  window.Term = "2+5";
  const TClick click = window.Click();
  EXPECT_EQ(click.Lines, std::vector<std::string>{"2+5"});
  EXPECT_EQ(click.Term, "7");
  EXPECT_TRUE(click.Enabled);
}

TEST(Step, ManyReadyOperationsInOneClickEachReplaceTheirOwnPlace) {
  std::string term;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    term += (i ? "+" : "") + std::string("3*4");
    expected += (i ? "+" : "") + std::string("12");
  }
  TPlainWindow window;
  window.Term = term;
  const TClick click = window.Click();
  // The code area is too small for this term: the error is reported, the text kept.
  EXPECT_EQ(click.Term, term);
  EXPECT_FALSE(click.Enabled);
  // Within the code area's size the same shape is simplified in one click.
  std::string small = term.substr(0, 4 * 40 - 1);
  // 40 copies of «3*4+» without the last plus are 159 characters, and the matching result is 40
  // copies of «12+» without its last plus, 119 characters.
  window.Term = small;
  // The failed click above switched the button off, so it is switched on by hand as in the edit
  // test.
  window.Enabled = true;
  const TClick fits = window.Click();
  EXPECT_EQ(fits.Term, expected.substr(0, 3 * 40 - 1));
  EXPECT_TRUE(fits.Enabled);
}

}  // namespace
}  // namespace kalvora::testing
