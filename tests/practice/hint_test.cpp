// The hint of "&Tipp" through its Qt-free routine: on every worked block of the check it
// names exactly the ready operations of the last right line, and its next line is a step
// for the check; the stages, the rule, and lines of a megabyte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_messages.h"
#include "check/check_text.h"
#include "engine/term_engine.h"
#include "practice/hint.h"
#include "step/calc_step.h"
#include "worked_blocks.h"

namespace kalvora::testing {
namespace {

// The ready operations of term as the step's working term writes them, found here with the
// engine's own search rather than through the hint.
std::vector<std::string> ReadyOperations(const std::string& term) {
  const std::string working = RecordedTerm(term);
  TEngineVars vars;
  Compile(working, "x", "y", vars);
  std::vector<std::string> operations;
  if (vars.ErrorPos != 0) return operations;
  for (int32_t k = FindReadyOperation(vars.Listing, 1); k != -1;
       k = FindReadyOperation(vars.Listing, k + 1)) {
    const TSpan span = DescribeReadyOperation(vars.Listing, k).Span;
    operations.push_back(working.substr(static_cast<size_t>(span.First) - 1,
                                        static_cast<size_t>(span.Last - span.First) + 1));
  }
  return operations;
}

class HintOnWorkedBlocks : public ::testing::TestWithParam<TWorkedBlock> {};

TEST_P(HintOnWorkedBlocks, NamesTheReadyOperationsAndItsNextLineIsAStep) {
  std::vector<std::string> lines;
  for (const TWorkedLine& line : GetParam().Lines)
    lines.push_back(line.Text);
  const THint hint = HintAt(lines, {}, 0, 3, "x", "y");
  const TBlockCheck check = CheckBlockAt(lines, 0, "x", "y");
  EXPECT_EQ(hint.First, check.First);
  if (!hint.HasTerm) {
    EXPECT_EQ(hint.Message, check.Message);
    return;
  }
  // The last right line: above the first wrong one, else the last term.
  const size_t end = check.FirstWrong ? *check.FirstWrong : lines.size();
  ASSERT_LT(hint.Line, end);
  for (size_t i = hint.Line + 1; i < end; ++i)
    EXPECT_EQ(check.Verdicts[i].Kind, TLineKind::Remark) << lines[i];
  if (hint.Finished) {
    EXPECT_TRUE(hint.Operations.empty());
    EXPECT_EQ(hint.Message, "Diese Aufgabe ist fertig gerechnet.");
    return;
  }
  const std::vector<std::string> ready = ReadyOperations(hint.Term);
  // At a fault the operations end with the one that faults. Each is quoted as the pupil's
  // line writes it: a piece of that line, the working term's operation up to school signs
  // and the brackets the click puts around it.
  const auto plain = [](std::string_view text) {
    TNormalisedLine normalised;
    NormaliseLine(text, normalised);
    std::erase_if(normalised.Text, [](char c) { return c == '(' || c == ')'; });
    return normalised.Text;
  };
  ASSERT_EQ(hint.Operations.size(), ready.size());
  for (size_t i = 0; i < ready.size(); ++i) {
    EXPECT_NE(lines[hint.Line].find(hint.Operations[i]), std::string::npos) << hint.Operations[i];
    EXPECT_EQ(plain(hint.Operations[i]), plain(ready[i]));
  }
  if (hint.Next.empty()) return;
  std::vector<std::string> block(lines.begin(),
                                 lines.begin() + static_cast<ptrdiff_t>(hint.Line) + 1);
  block.push_back(hint.Next);
  const TBlockCheck next = CheckBlockAt(block, 0, "x", "y");
  EXPECT_EQ(next.Verdicts.back().Kind, TLineKind::Step) << next.Message;
}

// The block read a line at a time, as kalvora-term reads a stream: the same hint, though the
// lines are gone once judged.
TEST_P(HintOnWorkedBlocks, IsTheSameForABlockReadAsAStream) {
  std::vector<std::string> lines;
  for (const TWorkedLine& line : GetParam().Lines)
    lines.push_back(line.Text);
  TStepChecker checker;
  for (int stage = kFirstHintStage; stage <= kLastHintStage; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    const THint whole = HintAt(lines, {}, 0, stage, "x", "y");
    checker.StartBlock("x", "y");
    // Copies that are gone before the hint is asked for, as a stream's lines are.
    for (const std::string& line : std::vector<std::string>(lines))
      checker.NextLine(line, line.size());
    const TBlockCheck check = checker.EndBlock();
    const THint streamed = HintOf(checker, check, stage);
    EXPECT_EQ(streamed.HasTerm, whole.HasTerm);
    EXPECT_EQ(streamed.Line, whole.Line);
    EXPECT_EQ(streamed.Term, whole.Term);
    EXPECT_EQ(streamed.Operations, whole.Operations);
    EXPECT_EQ(streamed.Values, whole.Values);
    EXPECT_EQ(streamed.Marks, whole.Marks);
    EXPECT_EQ(streamed.Rule, whole.Rule);
    EXPECT_EQ(streamed.Next, whole.Next);
    EXPECT_EQ(streamed.Finished, whole.Finished);
    EXPECT_EQ(streamed.Message, whole.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Hint, HintOnWorkedBlocks, ::testing::ValuesIn(WorkedBlocks()));

TEST(Hint, TheStagesSayWhatComesNextThenTheValuesThenTheLine) {
  const struct {
    std::vector<std::string> Lines;
    int Stage;
    std::string Message;
    std::string Rule;
  } cases[] = {
      {{"6+7*9+10"}, 1, "Als Nächstes ist 7*9 an der Reihe: Punkt vor Strich.", "Punkt vor Strich"},
      {{"6+7*9+10"}, 2, "7*9 = 63", "Punkt vor Strich"},
      {{"6+7*9+10"}, 3, "So geht es weiter: 6+63+10", "Punkt vor Strich"},
      {{"2*3+4*5"}, 1, "Als Nächstes sind 2*3 und 4*5 an der Reihe.", ""},
      {{"2*3+4*5"}, 2, "2*3 = 6, 4*5 = 20", ""},
      {{"2*(3+4)"}, 1, "Als Nächstes ist 3+4 an der Reihe: Klammern zuerst.", "Klammern zuerst"},
      {{"(1+2)*(3+4)"},
       1,
       "Als Nächstes sind 1+2 und 3+4 an der Reihe: Klammern zuerst.",
       "Klammern zuerst"},
      {{"10-3-2"}, 1, "Als Nächstes ist 10-3 an der Reihe.", ""},
      {{"20-3*4+6", "20-12+6", "20-18"}, 1, "Als Nächstes ist 20-12 an der Reihe.", ""},
      {{"3+4", "7"}, 1, "Diese Aufgabe ist fertig gerechnet.", ""},
      {{"x+y"}, 2, "Hier lässt sich nichts mehr ausrechnen.", ""},
      {{"5/(3-3)+1", "5/0+1"},
       1,
       "Die Aufgabe lässt sich nicht fertig rechnen: 5/0 ergibt „Division durch Null“.",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines.back() + ", stage " + std::to_string(c.Stage));
    const THint hint = HintAt(c.Lines, {}, 0, c.Stage, "x", "y");
    EXPECT_EQ(hint.Message, c.Message);
    EXPECT_EQ(hint.Rule, c.Rule);
  }
  const THint hint = HintAt({"6+7*9+10"}, {}, 0, 1, "x", "y");
  EXPECT_EQ(hint.Operations, std::vector<std::string>{"7*9"});
  EXPECT_EQ(hint.Values, std::vector<int32_t>{63});
  EXPECT_EQ(hint.Next, "6+63+10");
  ASSERT_EQ(hint.Marks.size(), 1u);
  EXPECT_EQ(hint.Marks[0], (std::pair<size_t, size_t>{2, 5}));
  // The marks count in the line as typed.
  const THint typed = HintAt({"6 + 7·9 + 10"}, {}, 0, 1, "x", "y");
  ASSERT_EQ(typed.Marks.size(), 1u);
  EXPECT_EQ(typed.Marks[0], (std::pair<size_t, size_t>{4, 8}));
}

TEST(Hint, TheFinishedMessageCountsTheHints) {
  EXPECT_EQ(texts::Finished("26", 2, 1),
            "Alles richtig! Ergebnis: 26 (in 2 Schritten, mit einem Tipp)");
  EXPECT_EQ(texts::Finished("26", 1, 3),
            "Alles richtig! Ergebnis: 26 (in einem Schritt, mit 3 Tipps)");
  EXPECT_EQ(texts::Finished("26", 2, 0), "Alles richtig! Ergebnis: 26 (in 2 Schritten)");
}

TEST(Hint, StartsAgainOnANewLastRightLine) {
  THintStages stages;
  EXPECT_EQ(stages.Press(3, "2*3+4*5"), 1);
  EXPECT_EQ(stages.Press(3, "2*3+4*5"), 2);
  EXPECT_EQ(stages.Press(3, "2*3+4*5"), 3);
  EXPECT_EQ(stages.Press(3, "2*3+4*5"), 3);
  EXPECT_EQ(stages.Press(4, "6+20"), 1);
  EXPECT_EQ(stages.Press(4, "6+21"), 1) << "the line was edited";
}

TEST(Hint, MegabyteLinesAreDescribed) {
  std::string chain;
  for (int i = 0; i < 125000; ++i)
    chain += i ? "+12*34" : "12*34";
  const THint hint = HintAt({chain}, {}, 0, 3, "x", "y");
  EXPECT_EQ(hint.Operations.size(), 125000u);
  EXPECT_EQ(hint.Next.size(), 125000u * 4 - 1);
  const std::string deep = std::string(300000, '(') + "1+2" + std::string(300000, ')');
  EXPECT_EQ(HintAt({deep}, {}, 0, 1, "x", "y").Operations, std::vector<std::string>{"1+2"});
}

}  // namespace
}  // namespace kalvora::testing
