// The practice check through its Qt-free routine: the worked blocks, which block the caret
// selects, terms longer than the window's code area, and two properties over generated
// terms (the step's own lines are right; a wrong number in place of a ready operation is
// named).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_messages.h"
#include "check/text_lines.h"
#include "engine/term_engine.h"
#include "step/plain_window.h"
#include "worked_blocks.h"

namespace kalvora::testing {
namespace {

std::vector<std::string> Texts(const TWorkedBlock& block) {
  std::vector<std::string> lines;
  for (const TWorkedLine& line : block.Lines)
    lines.push_back(line.Text);
  return lines;
}

void ExpectVerdicts(const TWorkedBlock& block, const TBlockCheck& check) {
  const std::vector<std::string> lines = Texts(block);
  ASSERT_EQ(check.Verdicts.size(), lines.size());
  std::optional<size_t> firstWrong;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line «" + lines[i] + "»");
    const TWorkedLine& want = block.Lines[i];
    const TLineVerdict& got = check.Verdicts[i];
    EXPECT_EQ(KindName(got.Kind), std::string(KindName(want.Kind)));
    EXPECT_EQ(ReasonName(got.Reason), std::string(ReasonName(want.Reason)));
    EXPECT_EQ(got.Message, want.Message);
    EXPECT_EQ(got.Operation, want.Operation);
    EXPECT_EQ(got.Rule, want.Rule);
    if (want.Reason == TWrongReason::Value) {
      EXPECT_EQ(got.Expected, want.Expected);
      EXPECT_EQ(got.Given, want.Given);
    }
    if (want.Kind == TLineKind::Wrong && !firstWrong) firstWrong = i;
  }
  EXPECT_EQ(check.FirstWrong, firstWrong);
  EXPECT_EQ(check.Warning, firstWrong.has_value());
  EXPECT_EQ(check.Message, block.Summary);
  EXPECT_EQ(check.Finished, !block.Result.empty());
  EXPECT_EQ(check.Result, block.Result);
}

class WorkedBlocksTest : public ::testing::TestWithParam<TWorkedBlock> {};

// One checker for all blocks: what it keeps from one check must not leak into the next.
TStepChecker& KeptChecker() {
  static TStepChecker checker;
  return checker;
}

// The block fed a line at a time, as kalvora-term reads a stream, with the verdicts that
// NextLine gives put back into the result.
TBlockCheck Streamed(TStepChecker& checker, const std::vector<std::string>& lines) {
  checker.StartBlock("x", "y");
  std::vector<TLineVerdict> verdicts;
  for (const std::string& line : lines)
    verdicts.push_back(checker.NextLine(line, line.size()));
  TBlockCheck check = checker.EndBlock();
  EXPECT_TRUE(check.Verdicts.empty()) << "a stream's check keeps no verdicts";
  check.Verdicts = std::move(verdicts);
  return check;
}

TEST_P(WorkedBlocksTest, EachLineGetsItsVerdict) {
  const TWorkedBlock& block = GetParam();
  const std::vector<std::string> lines = Texts(block);
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept checker" : "fresh checker");
    ExpectVerdicts(block, kept ? KeptChecker().CheckBlockAt(lines, 0, "x", "y")
                               : CheckBlockAt(lines, 0, "x", "y"));
  }
  SCOPED_TRACE("a line at a time");
  ExpectVerdicts(block, Streamed(KeptChecker(), lines));
}

INSTANTIATE_TEST_SUITE_P(Check, WorkedBlocksTest, ::testing::ValuesIn(WorkedBlocks()));

TEST(Check, EveryVerdictIsReachedByTheWorkedBlocks) {
  std::set<std::string> seen;
  for (const TWorkedBlock& block : WorkedBlocks()) {
    for (const TWorkedLine& line : block.Lines)
      seen.insert(std::string(KindName(line.Kind)) + ReasonName(line.Reason));
  }
  for (const char* name : {"task", "step", "partial", "rewrite", "remark", "unchecked",
                           "wrongnot-a-term", "wrongunchanged", "wrongvalue", "wrongfault",
                           "wrongafter-end", "wrongorder", "wrongchanged"}) {
    EXPECT_TRUE(seen.count(name)) << name;
  }
}

TEST(Check, TheCaretSelectsItsBlockOrTheOneAbove) {
  const std::vector<std::string> lines = {"",   "2+3", "5",   "  ", "", "4*5",
                                          "21", "",    "7-1", "6",  ""};
  struct TCase {
    size_t Caret;
    size_t First;
    size_t Count;
  } cases[] = {
      {0, 0, 0},   // an empty line with nothing above: no block
      {1, 1, 2},   // the first line of a block
      {2, 1, 2},   // its last line
      {3, 1, 2},   // a line of blanks below it
      {4, 1, 2},   // further down, still the block above
      {6, 5, 2},   // the second block
      {9, 8, 2},   // the last block
      {10, 8, 2},  // the empty last line
      {99, 8, 2},  // past the end
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.Caret));
    const TBlockCheck check = CheckBlockAt(lines, c.Caret, "x", "y");
    EXPECT_EQ(check.Verdicts.size(), c.Count);
    if (c.Count > 0) {
      EXPECT_EQ(check.First, c.First);
    }
  }
  const TBlockCheck second = CheckBlockAt(lines, 5, "x", "y");
  EXPECT_EQ(second.FirstWrong, std::optional<size_t>(6)) << "a line of the display";
  EXPECT_EQ(second.Task, "4*5");
  const TBlockCheck none = CheckBlockAt(lines, 0, "x", "y");
  EXPECT_FALSE(none.Warning);
  EXPECT_FALSE(none.Message.empty());
  EXPECT_TRUE(CheckBlockAt({}, 0, "x", "y").Verdicts.empty());
}

TEST(Check, TheVariablesAreTheStepsOwn) {
  const TBlockCheck check = CheckBlockAt({"a*2+3*4", "a*2+12"}, 0, "a", "b");
  EXPECT_EQ(check.Verdicts[1].Kind, TLineKind::Step);
  const TBlockCheck unknown = CheckBlockAt({"a*2+3*4"}, 0, "x", "y");
  EXPECT_EQ(unknown.Verdicts[0].Reason, TWrongReason::NotATerm);
}

// --- Long lines ------------------------------------------------------------------------------

std::string Repeated(const std::string& piece, size_t count, const std::string& joint) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += (i ? joint : "") + piece;
  return text;
}

// A term whose code is far beyond the window's 1024 bytes is judged by its whole listing.
TEST(Check, LinesLongerThanTheCodeAreaAreJudgedWhole) {
  const std::string task = Repeated("3*4", 8192, "+");  // 32,767 characters
  const std::string step = Repeated("12", 8192, "+");
  ASSERT_EQ(task.size(), 32767u);
  std::string wrong = step;
  wrong.replace(wrong.size() - 2, 2, "13");
  const TBlockCheck right = CheckBlockAt({task, step}, 0, "x", "y");
  EXPECT_EQ(right.Verdicts[1].Kind, TLineKind::Step);
  EXPECT_EQ(right.Message,
            "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe.");
  const TBlockCheck value = CheckBlockAt({task, wrong}, 0, "x", "y");
  EXPECT_EQ(value.Verdicts[1].Reason, TWrongReason::Value);
  EXPECT_EQ(value.Verdicts[1].Operation, "3*4");
  EXPECT_EQ(value.Verdicts[1].Given, 13);
  // Deep brackets: «((…(1+2)…))» gives «((…3…))».
  const std::string deep = std::string(16000, '(') + "1+2" + std::string(16000, ')');
  const std::string three = std::string(16000, '(') + "3" + std::string(16000, ')');
  const TBlockCheck nested = CheckBlockAt({deep, three}, 0, "x", "y");
  EXPECT_EQ(nested.Verdicts[1].Kind, TLineKind::Step);
}

// Blocks of two lines of about a megabyte: long chains, deep brackets, deep negations. Each
// is judged whole and right, without a stack that grows with the depth (the speed is
// measured by ./benchmark).
TEST(Check, MegabyteLinesOfEveryShapeAreJudged) {
  const std::string chain = Repeated("12*34", 125000, "+");  // 250,000 operations
  const std::string chainStep = Repeated("408", 125000, "+");
  std::string chainWrong = chainStep;
  chainWrong.replace(chainWrong.size() - 3, 3, "409");
  const std::string sums = Repeated("7", 250001, "+");
  std::string sumsRegrouped = sums;
  sumsRegrouped.replace(sumsRegrouped.size() - 3, 3, "14");  // the last pair first: right
  std::string sumsEarly = sums;
  sumsEarly.replace(sumsEarly.size() - 3, 3, "15");  // the last pair first, and wrong
  const std::string brackets = std::string(300000, '(') + "1+2" + std::string(300000, ')');
  const std::string bracketsStep = std::string(300000, '(') + "3" + std::string(300000, ')');
  std::string negations;
  std::string negationsStep;
  for (int i = 0; i < 200000; ++i) {
    negations += "-(";
    negationsStep += "-(";
  }
  negations += "1+2" + std::string(200000, ')');
  negationsStep += "3" + std::string(200000, ')');
  const struct {
    const char* Name;
    const std::string& Task;
    const std::string& Line;
    TLineKind Kind;
    TWrongReason Reason;
  } cases[] = {
      {"chain", chain, chainStep, TLineKind::Step, TWrongReason::None},
      {"chain, a wrong value", chain, chainWrong, TLineKind::Wrong, TWrongReason::Value},
      {"sums, the last pair first", sums, sumsRegrouped, TLineKind::Step, TWrongReason::None},
      {"sums, the last pair early", sums, sumsEarly, TLineKind::Wrong, TWrongReason::Order},
      {"sums, changed", sums, chainStep, TLineKind::Wrong, TWrongReason::Changed},
      {"brackets", brackets, bracketsStep, TLineKind::Step, TWrongReason::None},
      {"negations", negations, negationsStep, TLineKind::Step, TWrongReason::None},
      {"negations, unchanged", negations, negations, TLineKind::Wrong, TWrongReason::Unchanged},
  };
  TStepChecker checker;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBlockCheck check = checker.CheckBlockAt({c.Task, c.Line}, 0, "x", "y");
    ASSERT_EQ(check.Verdicts.size(), 2u);
    EXPECT_EQ(check.Verdicts[1].Kind, c.Kind);
    EXPECT_EQ(check.Verdicts[1].Reason, c.Reason);
  }
  const TBlockCheck early = checker.CheckBlockAt({sums, sumsEarly}, 0, "x", "y");
  EXPECT_EQ(early.Verdicts[1].Operation, "7+7");
  EXPECT_EQ(early.Verdicts[1].Rule, "von links nach rechts");
}

// A line longer than the check reads, or one holding a NUL byte (where the compiler would end
// the term, judging only what stands before it), is wrong whatever stands above it; read
// whole and as a stream alike.
TEST(Check, LinesThatCannotBeReadAreNoTerms) {
  const std::string tooLong = Repeated("1", kLongestLine / 2 + 1, "+");
  ASSERT_EQ(tooLong.size(), kLongestLine + 1);
  const std::string nul("26\0 falsch 99", 13);
  const std::string stray =
      "In dieser Zeile steht an Stelle 3 ein Zeichen, das hier nicht stehen kann.";
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    size_t Wrong;
    TWrongReason Reason;
    std::string Message;
  } cases[] = {
      {"a NUL byte in a step", {"2*3+4*5", "6+20", nul}, 2, TWrongReason::NotATerm, stray},
      {"a NUL byte after the end",
       {"2+3", "5", std::string("5\0", 2)},
       2,
       TWrongReason::NotATerm,
       "In dieser Zeile steht an Stelle 2 ein Zeichen, das hier nicht stehen kann."},
      {"a NUL byte in a task that reads as a number before it",
       {nul, "26"},
       0,
       TWrongReason::NotATerm,
       stray},
      {"a NUL byte after a letter of two bytes",
       {std::string("\xC3\xA4+\0", 4)},
       0,
       TWrongReason::NotATerm,
       stray},
      {"a task too long", {tooLong, "2"}, 0, TWrongReason::TooLong, "Diese Zeile ist zu lang."},
      {"a step too long", {"1+1", tooLong}, 1, TWrongReason::TooLong, "Diese Zeile ist zu lang."},
      {"a line too long after the end",
       {"2", tooLong},
       1,
       TWrongReason::TooLong,
       "Diese Zeile ist zu lang."},
  };
  TStepChecker checker;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(streamed ? "a line at a time" : "whole");
      const TBlockCheck check =
          streamed ? Streamed(checker, c.Lines) : checker.CheckBlockAt(c.Lines, 0, "x", "y");
      ASSERT_EQ(check.Verdicts.size(), c.Lines.size());
      EXPECT_EQ(check.FirstWrong, c.Wrong);
      const TLineVerdict& v = check.Verdicts[c.Wrong];
      EXPECT_EQ(v.Kind, TLineKind::Wrong);
      EXPECT_EQ(v.Reason, c.Reason);
      EXPECT_EQ(v.Message, c.Message);
      EXPECT_EQ(check.Message, c.Message);
      for (size_t i = c.Wrong + 1; i < c.Lines.size(); ++i)
        EXPECT_EQ(check.Verdicts[i].Kind, TLineKind::Unchecked);
    }
  }
  // Of a stream's too-long line only the start is at hand: the length decides.
  checker.StartBlock("x", "y");
  checker.NextLine("2+3", 3);
  EXPECT_EQ(checker.NextLine("5", kLongestLine + 1).Reason, TWrongReason::TooLong);
  EXPECT_EQ(checker.NextLine("5", 1).Kind, TLineKind::Unchecked);
  EXPECT_TRUE(checker.EndBlock().FirstWrong == 1u);
  EXPECT_EQ(std::string(ReasonName(TWrongReason::TooLong)), "too-long");
}

// --- Properties over generated terms ---------------------------------------------------------

// Random terms by the grammar: sums of products of numbers, variables, brackets, "ABS"
// and unary minus.
class TTermMaker {
 public:
  explicit TTermMaker(uint32_t seed) : Random(seed) {}

  std::string Expression(int depth) {
    std::string text = Product(depth);
    for (int n = Pick(0, 2); n > 0; --n)
      text += (Pick(0, 1) ? "+" : "-") + Product(depth);
    return text;
  }

 private:
  std::mt19937 Random;

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }

  std::string Product(int depth) {
    std::string text = Factor(depth, true);
    for (int n = Pick(0, 2); n > 0; --n)
      text += (Pick(0, 2) ? "*" : "/") + Factor(depth, false);
    return text;
  }

  std::string Factor(int depth, bool first) {
    const int kind = depth <= 0 ? Pick(0, 1) : Pick(0, 5);
    switch (kind) {
      case 0:
        return std::to_string(Pick(0, 12));
      case 1:
        return Pick(0, 4) ? std::to_string(Pick(1, 30)) : (Pick(0, 1) ? "x" : "y");
      case 2:
        return "(" + Expression(depth - 1) + ")";
      case 3:
        return "ABS(" + Expression(depth - 1) + ")";
      case 4:
        return first ? "-" + Factor(depth - 1, false) : "(-" + std::to_string(Pick(1, 9)) + ")";
      default:
        return Pick(0, 1) ? "-(" + Expression(depth - 1) + ")" : std::to_string(Pick(2, 9));
    }
  }
};

// The lines the step writes for term, clicked until it stops; empty when a click writes
// an error line (the term is not for practice then). A click that computes nothing records
// the term again: such a line, unchanged, is dropped.
std::vector<std::string> StepLines(const std::string& term) {
  TPlainWindow window;
  window.Term = term;
  for (int i = 0; i < 40 && window.Enabled; ++i) {
    const std::string before = window.Term;
    const TClick click = window.Click();
    // A click that ends in a fault may have met a compile error first.
    if (click.Outcome.End == TStepEnd::CompileError || window.Vars.ErrorPos != 0) return {};
    if (click.Outcome.End == TStepEnd::Fault || click.Term == before) break;
  }
  std::vector<std::string> lines;
  for (const std::string& line : window.Lines) {
    if (lines.empty() || line != lines.back()) lines.push_back(line);
  }
  return lines;
}

TEST(CheckProperty, TheLinesTheStepWritesAreRight) {
  TStepChecker checker;
  TTermMaker maker(20270101);
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string term = maker.Expression(3);
    const std::vector<std::string> lines = StepLines(term);
    if (lines.empty()) continue;
    ++checked;
    const TBlockCheck check = checker.CheckBlockAt(lines, 0, "x", "y");
    ASSERT_FALSE(check.FirstWrong)
        << "term «" << term << "», line «" << lines[*check.FirstWrong]
        << "»: " << check.Verdicts[*check.FirstWrong - check.First].Message;
    // A line the step records may compute less than one click on the line above it: the
    // click works on the term field, where a negated number «-(17)» is not yet the number
    // «-17» of the line; and where the click only brackets (a task done already: «-(-9)»),
    // the line is a rewrite.
    for (size_t i = 1; i < check.Verdicts.size(); ++i) {
      const TLineKind kind = check.Verdicts[i].Kind;
      EXPECT_TRUE(kind == TLineKind::Step || kind == TLineKind::Partial ||
                  kind == TLineKind::Rewrite || kind == TLineKind::Remark)
          << term << ": " << KindName(kind);
    }
  }
  EXPECT_GT(checked, 2500);
}

// Each ready operation of a term, replaced by a number other than its value, gives a line
// that is value-wrong and names that operation as the line above writes it: a piece of
// that line, the working term's operation up to the brackets the click put around it.
std::string WithoutBrackets(std::string text) {
  std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
  return text;
}

TEST(CheckProperty, AWrongNumberForAReadyOperationIsNamed) {
  TStepChecker checker;
  TTermMaker maker(424242);
  int named = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::vector<std::string> lines = StepLines(maker.Expression(3));
    if (lines.empty()) continue;
    // The operations as the step's working term writes them: a click brackets the first
    // negative operand once more.
    const std::string term = RecordedTerm(lines.front());
    if (!checker.CheckBlockAt({lines.front()}, 0, "x", "y").Result.empty() ||
        checker.CheckBlockAt({lines.front()}, 0, "x", "y").Message.starts_with("Hier ist nichts")) {
      continue;  // done already: «(-(-3))»
    }
    TEngineVars vars;
    Compile(term, "x", "y", vars);
    if (vars.ErrorPos != 0) continue;
    struct TOp {
      TSpan Span;
      int64_t Value;
    };
    std::vector<TOp> ops;
    bool fault = false;
    for (int32_t k = FindReadyOperation(vars.Listing, 1); k != -1;
         k = FindReadyOperation(vars.Listing, k + 1)) {
      const TReadyOperation op = DescribeReadyOperation(vars.Listing, k);
      const int64_t a = op.Left;
      const int64_t b = op.Right;
      int64_t value = a;
      if (op.Kind == TReadyKind::Negate) value = -a;
      if (op.Kind == TReadyKind::Absolute) value = a < 0 ? -a : a;
      if (op.Kind == TReadyKind::Binary) {
        fault |= op.Op == opDiv && b == 0;
        value = op.Op == opAdd   ? a + b
                : op.Op == opSub ? a - b
                : op.Op == opMul ? a * b
                : b == 0         ? 0
                                 : a / b;
      }
      // An operation that cannot be computed is a fault of the term, not of the line.
      fault |= value < INT32_MIN || value >= INT32_MAX;
      if (op.Kind != TReadyKind::LonePush) ops.push_back({op.Span, value});
    }
    if (fault) continue;
    for (const TOp& op : ops) {
      const int32_t given = static_cast<int32_t>(op.Value + 1);
      const size_t first = static_cast<size_t>(op.Span.First) - 1;
      const size_t length = static_cast<size_t>(op.Span.Last - op.Span.First) + 1;
      std::string line = term;
      line.replace(first, length, std::to_string(given));
      const TBlockCheck check = checker.CheckBlockAt({lines.front(), line}, 0, "x", "y");
      SCOPED_TRACE("«" + lines.front() + "» then «" + line + "»");
      // The same text may also read as a waiting pair replaced by a number («1/15/13» to
      // «1/13»): that rule comes first.
      if (!check.Verdicts[1].Rule.empty()) continue;
      ASSERT_EQ(check.Verdicts[1].Reason, TWrongReason::Value) << check.Message;
      const std::string& quoted = check.Verdicts[1].Operation;
      EXPECT_NE(lines.front().find(quoted), std::string::npos) << quoted;
      EXPECT_EQ(WithoutBrackets(quoted), WithoutBrackets(term.substr(first, length)));
      EXPECT_EQ(check.Verdicts[1].Expected, op.Value);
      EXPECT_EQ(check.Verdicts[1].Given, given);
      ++named;
    }
  }
  EXPECT_GT(named, 1500);
}

// --- Generated blocks: what a teacher accepts ---------------------------------------------------
//
// Sums, differences and products of the numbers 1 to 20, changed as pupils change them: by
// the laws of + and * (operands swapped or regrouped), two steps at once, the answer only
// (all of the same value), one number changed and one sign changed (mostly another value).

struct TGenNode {
  char Op = 0;  // 0: a number
  int64_t Value = 0;
  std::unique_ptr<TGenNode> Left, Right;
};

std::unique_ptr<TGenNode> GenNumber(int64_t value) {
  auto n = std::make_unique<TGenNode>();
  n->Value = value;
  return n;
}

std::unique_ptr<TGenNode> GenOp(char op, std::unique_ptr<TGenNode> l, std::unique_ptr<TGenNode> r) {
  auto n = std::make_unique<TGenNode>();
  n->Op = op;
  n->Left = std::move(l);
  n->Right = std::move(r);
  return n;
}

std::unique_ptr<TGenNode> Copy(const TGenNode& n) {
  if (!n.Op) return GenNumber(n.Value);
  return GenOp(n.Op, Copy(*n.Left), Copy(*n.Right));
}

int64_t GenValue(const TGenNode& n) {
  if (!n.Op) return n.Value;
  const int64_t a = GenValue(*n.Left);
  const int64_t b = GenValue(*n.Right);
  return n.Op == '+' ? a + b : n.Op == '-' ? a - b : a * b;
}

int Rank(char op) {
  return op == '*' ? 2 : 1;
}

// Brackets where the school needs them, and around a regrouped right operand of its own rank.
std::string GenText(const TGenNode& n) {
  if (!n.Op) return n.Value < 0 ? "(" + std::to_string(n.Value) + ")" : std::to_string(n.Value);
  std::string l = GenText(*n.Left);
  std::string r = GenText(*n.Right);
  if (n.Left->Op && Rank(n.Left->Op) < Rank(n.Op)) l = "(" + l + ")";
  if (n.Right->Op && Rank(n.Right->Op) <= Rank(n.Op)) r = "(" + r + ")";
  return l + n.Op + r;
}

std::unique_ptr<TGenNode> GenTerm(std::mt19937& random, int depth) {
  if (depth == 0 || random() % 4 == 0) return GenNumber(1 + static_cast<int64_t>(random() % 20));
  static constexpr char kOps[] = {'+', '-', '*'};
  return GenOp(kOps[random() % 3], GenTerm(random, depth - 1), GenTerm(random, depth - 1));
}

// The operation nodes, in a fixed order.
void Operations(TGenNode& n, std::vector<TGenNode*>& out) {
  if (!n.Op) return;
  out.push_back(&n);
  Operations(*n.Left, out);
  Operations(*n.Right, out);
}

void Numbers(TGenNode& n, std::vector<TGenNode*>& out) {
  if (!n.Op) {
    out.push_back(&n);
    return;
  }
  Numbers(*n.Left, out);
  Numbers(*n.Right, out);
}

enum class TChange { Swapped, Regrouped, TwoSteps, Answer, Number, Sign };

// A line made from task by one change, or "" when the task has no place for it.
std::string Changed(const TGenNode& task, TChange change, std::mt19937& random) {
  std::unique_ptr<TGenNode> t = Copy(task);
  std::vector<TGenNode*> ops;
  Operations(*t, ops);
  std::vector<TGenNode*> numbers;
  Numbers(*t, numbers);
  switch (change) {
    case TChange::Swapped:
    case TChange::Regrouped: {
      std::vector<TGenNode*> fit;
      for (TGenNode* n : ops) {
        if (n->Op == '-') continue;
        if (change == TChange::Swapped || n->Left->Op == n->Op) fit.push_back(n);
      }
      if (fit.empty()) return "";
      TGenNode* n = fit[random() % fit.size()];
      if (change == TChange::Swapped) {
        std::swap(n->Left, n->Right);
      } else {  // (a o b) o c to a o (b o c)
        std::unique_ptr<TGenNode> ab = std::move(n->Left);
        n->Left = std::move(ab->Left);
        n->Right = GenOp(n->Op, std::move(ab->Right), std::move(n->Right));
      }
      return GenText(*t);
    }
    case TChange::Answer:
      return std::to_string(GenValue(*t));
    case TChange::TwoSteps:
      return "";  // made from the step's own lines by the caller
    case TChange::Number: {
      TGenNode* n = numbers[random() % numbers.size()];
      n->Value = 1 + (n->Value + static_cast<int64_t>(random() % 19)) % 20;
      return GenText(*t);
    }
    case TChange::Sign: {
      if (!ops.empty() && random() % 2 == 0) {
        TGenNode* n = ops[random() % ops.size()];
        if (n->Op == '*') return "";
        n->Op = n->Op == '+' ? '-' : '+';
      } else {
        TGenNode* n = numbers[random() % numbers.size()];
        n->Value = -n->Value;
      }
      return GenText(*t);
    }
  }
  return "";
}

TEST(CheckProperty, GeneratedBlocksAreJudgedAsATeacherDoes) {
  TStepChecker checker;
  std::mt19937 random(20261215);
  const auto valueOf = [](const std::string& line) -> std::optional<int64_t> {
    TEngineVars vars;
    Compile(line, "x", "y", vars);
    if (vars.ErrorPos != 0) return std::nullopt;
    std::vector<TExactValue> scratch;
    return ExactValue(vars.Listing, 0, 0, scratch).Value;
  };
  int blocks = 0;
  std::map<std::string, int> seen;
  for (int i = 0; i < 4000; ++i) {
    const std::unique_ptr<TGenNode> task = GenTerm(random, 3);
    if (!task->Op) continue;
    const std::string text = GenText(*task);
    const int64_t value = GenValue(*task);
    const std::vector<std::string> steps = StepLines(text);
    for (const TChange change : {TChange::Swapped, TChange::Regrouped, TChange::TwoSteps,
                                 TChange::Answer, TChange::Number, TChange::Sign}) {
      std::string line = Changed(*task, change, random);
      if (change == TChange::TwoSteps && steps.size() >= 3) line = steps[2];
      if (line.empty() || line == text) continue;
      ++blocks;
      const TBlockCheck check = checker.CheckBlockAt({text, line}, 0, "x", "y");
      ASSERT_EQ(check.Verdicts.size(), 2u);
      const TLineVerdict& v = check.Verdicts[1];
      SCOPED_TRACE("«" + text + "» then «" + line + "»: " + v.Message);
      const std::optional<int64_t> lineValue = valueOf(line);
      ASSERT_TRUE(lineValue);
      const bool same = *lineValue == value;
      const bool accepted = change == TChange::Swapped || change == TChange::Regrouped ||
                            change == TChange::TwoSteps || change == TChange::Answer;
      const bool pointFirst = v.Reason == TWrongReason::Order && v.Rule == "Punkt vor Strich";
      // A zero along the way may make a slip look like one («3-3» is «-(3-3)»).
      const bool zero = std::any_of(steps.begin(), steps.end(), [](const std::string& s) {
        for (size_t k = 0; k < s.size(); ++k) {
          const bool digitBefore = k > 0 && std::isdigit(static_cast<unsigned char>(s[k - 1]));
          const bool digitAfter =
              k + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[k + 1]));
          if (s[k] == '0' && !digitBefore && !digitAfter) return true;
        }
        return false;
      });
      seen[std::string(KindName(v.Kind)) + ReasonName(v.Reason)]++;
      if (v.Kind != TLineKind::Wrong) {
        EXPECT_TRUE(same) << "judged right with another value";
      } else if (accepted) {
        const bool slip = v.Reason == TWrongReason::Sign || v.Reason == TWrongReason::Value;
        EXPECT_TRUE(pointFirst || (zero && slip)) << ReasonName(v.Reason);
      } else if (same) {
        EXPECT_TRUE(v.Reason == TWrongReason::Order || v.Reason == TWrongReason::Sign ||
                    v.Reason == TWrongReason::Value)
            << ReasonName(v.Reason);
      }
    }
  }
  EXPECT_GT(blocks, 3000);
  // Every kind of line is met: right ones ahead of the step, slips named and not.
  for (const char* name : {"ahead", "step", "rewrite", "wrongsign", "wrongchanged"})
    EXPECT_GT(seen[name], 0) << name;
}

// --- Blocks with the roles of the lines --------------------------------------------------------

TEST(Check, AnAufgabeBlockRunsToTheNextTaskLineAndSkipsEmptyLines) {
  using L = TLineRole;
  const std::vector<std::string> lines = {"1+1", "2", "", "2*3+4*5", "",  "6+20", "",
                                          "",    "7", "", "3+4",     "7", ""};
  const std::vector<TLineRole> roles = {L::Pupil, L::Pupil, L::Pupil, L::Task,  L::Pupil, L::Pupil,
                                        L::Pupil, L::Pupil, L::Pupil, L::Pupil, L::Task};
  struct TCase {
    size_t Caret;
    size_t First;
    size_t Count;
  } cases[] = {
      {0, 0, 2},   {2, 0, 2},  // above the first task line: runs of non-empty lines
      {3, 3, 6},   {5, 3, 6},   {7, 3, 6},   {9, 3, 6},  // to the last line before the next task
      {10, 10, 2}, {12, 10, 2}, {99, 10, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.Caret));
    const TBlockCheck check = CheckBlockAt(lines, roles, c.Caret, "x", "y");
    EXPECT_EQ(check.First, c.First);
    EXPECT_EQ(check.Verdicts.size(), c.Count);
  }
  const TBlockCheck block = CheckBlockAt(lines, roles, 5, "x", "y");
  EXPECT_TRUE(block.GeneratedTask);
  EXPECT_EQ(block.Verdicts[1].Kind, TLineKind::Blank);
  EXPECT_EQ(block.Verdicts[2].Kind, TLineKind::Step);
  // «7» after «6+20» is wrong: the empty lines do not hide it.
  EXPECT_EQ(block.Verdicts[5].Reason, TWrongReason::Value);
  EXPECT_EQ(block.FirstWrong, std::optional<size_t>(8));
}

// Once the work of an Aufgabe block is done, what follows an empty line is the learner's own.
TEST(Check, AFinishedAufgabeBlockEndsAtTheNextEmptyLine) {
  using L = TLineRole;
  const std::vector<std::string> lines = {"5*2+1", "10+1", "", "11", "", "", "1+1", "2", "", "3"};
  const std::vector<TLineRole> roles = {L::Task};
  const TBlockCheck work = CheckBlockAt(lines, roles, 5, "x", "y");
  EXPECT_EQ(work.First, 0u);
  EXPECT_EQ(work.Verdicts.size(), 4u) << "the empty line inside the work is skipped";
  EXPECT_TRUE(work.Finished);
  EXPECT_TRUE(work.GeneratedTask);
  const TBlockCheck own = CheckBlockAt(lines, roles, 7, "x", "y");
  EXPECT_EQ(own.First, 6u);
  EXPECT_EQ(own.Verdicts.size(), 2u);
  EXPECT_TRUE(own.Finished);
  EXPECT_FALSE(own.GeneratedTask);
  EXPECT_EQ(CheckBlockAt(lines, roles, 99, "x", "y").First, 9u);
  // A comment or heading between the finished work and the empty line is not the block's
  // last line, as it never is in a block of the learner's own.
  const std::vector<std::string> noted = {"5*2+1",      "10+1", "11", "# fertig",
                                          "Aufgabe 2:", "",     "1+1"};
  const TBlockCheck done = CheckBlockAt(noted, roles, 1, "x", "y");
  EXPECT_EQ(done.Verdicts.size(), 3u);
  EXPECT_TRUE(done.Finished);
}

TEST(Check, TheProgramsLinesAreNotJudgedAndTheNextIsJudgedAgainstThem) {
  using L = TLineRole;
  // The learner's line after a shown step is judged against it; a wrong shown line is
  // never blamed.
  const std::vector<std::string> lines = {"2*3+4*5", "6+20", "26"};
  const TBlockCheck check = CheckBlockAt(lines, {L::Task, L::Shown}, 0, "x", "y");
  EXPECT_EQ(check.Verdicts[1].Kind, TLineKind::Shown);
  EXPECT_EQ(check.Verdicts[2].Kind, TLineKind::Step);
  EXPECT_TRUE(check.Finished);
  EXPECT_EQ(check.Steps, 1);
  EXPECT_TRUE(check.Shown);
  const TBlockCheck after =
      CheckBlockAt({"2*3+4*5", "6+4*5", "6+21"}, {L::Task, L::Shown, L::Pupil}, 0, "x", "y");
  EXPECT_EQ(after.Verdicts[2].Reason, TWrongReason::Value);
  EXPECT_EQ(after.Verdicts[2].Operation, "4*5");
  // Below a task that is a number already, the program's line does not make the answer its
  // own: the task's number is named, by a fresh checker and a line at a time alike.
  const std::vector<std::string> number = {"7", "1*11"};
  EXPECT_EQ(CheckBlockAt(number, {L::Pupil, L::Shown}, 0, "x", "y").Message,
            worked::NothingToCompute("7"));
  TStepChecker streamed;
  streamed.StartBlock("x", "y");
  streamed.NextLine(number[0], number[0].size());
  streamed.NextLine(number[1], number[1].size(), L::Shown);
  EXPECT_EQ(streamed.EndBlock().Message, worked::NothingToCompute("7"));
}

}  // namespace
}  // namespace kalvora::testing
