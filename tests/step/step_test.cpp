// Worked clicks of the step button, from a fresh window, through the Qt-free interface.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plain_controls.h"
#include "worked_clicks.h"

namespace kalvora::testing {
namespace {

class WorkedClicks : public ::testing::TestWithParam<TWorkedTerm> {};

TEST_P(WorkedClicks, EachClickLeavesTheWindowAsListed) {
  const TWorkedTerm& row = GetParam();
  TPlainControls window;
  window.Term = row.Typed;
  TEngineVars vars;
  for (size_t i = 0; i < row.Clicks.size(); ++i) {
    SCOPED_TRACE("click " + std::to_string(i + 1));
    const TWorkedClick& want = row.Clicks[i];
    const int writes = window.TermWrites;
    const TClick got = Click(window, vars);
    EXPECT_EQ(got.Lines, want.Lines);
    EXPECT_EQ(got.Term, want.Term);
    EXPECT_EQ(got.Value, want.Value);
    EXPECT_EQ(got.Enabled, want.Enabled);
    EXPECT_EQ(got.Beeps, want.Beeps);
    EXPECT_EQ(got.Message, want.Message);
    EXPECT_LE(window.TermWrites - writes, 1) << "the term field is written once per click";
  }
}

INSTANTIATE_TEST_SUITE_P(Step, WorkedClicks, ::testing::ValuesIn(WorkedTerms()));

TEST(Step, AfterACompileErrorTheListingStillReachesTheHiddenMemo) {
  TPlainControls window;
  window.Term = "2+";
  TEngineVars vars;
  Click(window, vars);
  EXPECT_EQ(window.ListingMemo, "Push\r\n2\r\n+\r\nStop\r\n");
}

TEST(Step, ADivisionFaultLeavesTheHiddenMemoAndValueAlone) {
  TPlainControls window;
  window.Term = "6/3+4/2";
  TEngineVars vars;
  Click(window, vars);
  const std::string memo = window.ListingMemo;
  window.Term = "1+1/0";
  const TClick click = Click(window, vars);
  EXPECT_EQ(click.Message, kDivisionByZero);
  EXPECT_EQ(window.ListingMemo, memo);
  EXPECT_EQ(window.Value, "4");
}

TEST(Step, TheUserMayEditTheTermBetweenClicks) {
  TPlainControls window;
  window.Term = "2+";
  TEngineVars vars;
  Click(window, vars);
  ASSERT_FALSE(window.Enabled);
  window.Enabled = true;  // the term field received the focus again
  window.Term = "2+5";
  const TClick click = Click(window, vars);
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
  TPlainControls window;
  window.Term = term;
  TEngineVars vars;
  const TClick click = Click(window, vars);
  // The code area is too small for this term: the error is reported, the text kept.
  EXPECT_EQ(click.Term, term);
  EXPECT_FALSE(click.Enabled);
  // Within the code area's size the same shape is simplified in one click.
  std::string small = term.substr(0, 4 * 40 - 1);
  window.Term = small;
  window.Enabled = true;
  const TClick fits = Click(window, vars);
  EXPECT_EQ(fits.Term, expected.substr(0, 3 * 40 - 1));
  EXPECT_TRUE(fits.Enabled);
}

}  // namespace
}  // namespace kalvora::testing
