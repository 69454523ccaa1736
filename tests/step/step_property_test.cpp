// Clicked to the end, a term without variables shows its true value, or ends in the message
// box exactly when its true evaluation meets a division by zero or a 32-bit overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "step/plain_window.h"

namespace kalvora::testing {
namespace {

// One node of a random term. Numbers use Value; Negate and Abs use Left alone; the other four use
// both children. Add to Div must stay adjacent and in this order, since Print and TGenerator
// calculate with their positions.
struct TNode {
  enum TKind { Number, Negate, Abs, Add, Sub, Mul, Div } Kind = Number;
  int64_t Value = 0;
  bool ExtraBrackets = false;
  std::unique_ptr<TNode> Left, Right;
};

// The exact value, or the fault that the evaluation meets first in any order.
struct TTruth {
  int64_t Value = 0;
  bool DivZero = false;
  bool Overflow = false;
};

// Values are held in 64 bits. Operands that fit 32 bits give a product of at most 2^62, so the
// exact result is there to be tested.
bool Fits(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Both operands are evaluated even if the first has a fault, and the flags are merged, because
// clicking may reach either fault first. Once a flag is set, Value means nothing.
TTruth Evaluate(const TNode& n) {
  if (n.Kind == TNode::Number) return {n.Value};
  TTruth a = Evaluate(*n.Left);
  TTruth r{0, a.DivZero, a.Overflow};
  if (n.Kind == TNode::Negate || n.Kind == TNode::Abs) {
    // Reads as (negation, or operand below zero) ? -value : value. Both operations can overflow:
    // -2147483648 turns into 2147483648.
    r.Value = n.Kind == TNode::Negate || a.Value < 0 ? -a.Value : a.Value;
    if (!r.DivZero && !r.Overflow && !Fits(r.Value)) r.Overflow = true;
    return r;
  }
  TTruth b = Evaluate(*n.Right);
  r.DivZero |= b.DivZero;
  r.Overflow |= b.Overflow;
  if (r.DivZero || r.Overflow) return r;
  switch (n.Kind) {
    case TNode::Add:
      r.Value = a.Value + b.Value;
      break;
    case TNode::Sub:
      r.Value = a.Value - b.Value;
      break;
    case TNode::Mul:
      r.Value = a.Value * b.Value;
      break;
    default:
      if (b.Value == 0) {
        r.DivZero = true;
        return r;
      }
      // Division drops the remainder towards zero, so -7/2 is -3. -2147483648/-1 leaves the 32-bit
      // range and is caught below.
      r.Value = a.Value / b.Value;
      break;
  }
  if (!Fits(r.Value)) r.Overflow = true;
  return r;
}

int Precedence(const TNode& n) {
  switch (n.Kind) {
    case TNode::Add:
    case TNode::Sub:
      return 1;
    case TNode::Mul:
    case TNode::Div:
      return 2;
    default:
      return 3;
  }
}

std::string Print(const TNode& n);

// An operand of a negation or "ABS" is a number or a bracket.
std::string PrintPrimary(const TNode& n) {
  const std::string text = Print(n);
  if (n.Kind == TNode::Number && n.Value >= 0 && !n.ExtraBrackets) return text;
  // A leading bracket alone is not enough: «(1+2)*3» starts with one that does not enclose the
  // whole text. Only ExtraBrackets guarantees that.
  if (text.front() == '(' && n.ExtraBrackets) return text;
  return "(" + text + ")";
}

std::string Print(const TNode& n) {
  std::string text;
  switch (n.Kind) {
    case TNode::Number:
      text = std::to_string(n.Value);
      break;
    case TNode::Negate:
      text = "-" + PrintPrimary(*n.Left);
      break;
    case TNode::Abs:
      text = "ABS(" + Print(*n.Left) + ")";
      break;
    default: {
      const char op = "+-*/"[n.Kind - TNode::Add];
      std::string left = Print(*n.Left);
      std::string right = Print(*n.Right);
      // A left operand of equal rank needs no brackets, since terms are read from left to right:
      // (1-2)-3 prints as «1-2-3». On the right they are needed, or 1-(2-3) would change its
      // value. Extra brackets already enclose an operand, so none are added then.
      if (Precedence(*n.Left) < Precedence(n) && !n.Left->ExtraBrackets) left = "(" + left + ")";
      if (Precedence(*n.Right) < Precedence(n) ||
          (Precedence(*n.Right) == Precedence(n) && !n.Right->ExtraBrackets)) {
        if (!n.Right->ExtraBrackets) right = "(" + right + ")";
      }
      text = left + op + right;
    }
  }
  return n.ExtraBrackets ? "(" + text + ")" : text;
}

class TGenerator {
 public:
  explicit TGenerator(uint32_t seed) : Random(seed) {}

  std::unique_ptr<TNode> Make(int depth) {
    auto n = std::make_unique<TNode>();
    // Depth 0 always gives a number, which ends the recursion. Otherwise 3 in 10 nodes are
    // numbers, 1 negation, 1 ABS and 5 binary.
    const int pick = depth <= 0 ? 0 : Uniform(0, 9);
    if (pick <= 2) {
      n->Kind = TNode::Number;
      // Values near the 32-bit limits, so that overflow really occurs: 46341*46341 is 2147488281,
      // just above 2147483647, and 65536*65536 would wrap to 0.
      static constexpr int64_t kEdges[] = {0, 1, 2, 7, 46341, 65536, 2147483647, 100000};
      n->Value = Uniform(0, 5) == 0 ? kEdges[Uniform(0, 7)] : Uniform(0, 20);
      // Negative constants are written with their sign; -2147483648 is the smallest.
      if (Uniform(0, 4) == 0) n->Value = -n->Value - (Uniform(0, 9) == 0 ? 1 : 0);
    } else if (pick == 3) {
      n->Kind = TNode::Negate;
      n->Left = Make(depth - 1);
    } else if (pick == 4) {
      n->Kind = TNode::Abs;
      n->Left = Make(depth - 1);
    } else {
      n->Kind = static_cast<TNode::TKind>(TNode::Add + Uniform(0, 3));
      n->Left = Make(depth - 1);
      n->Right = Make(depth - 1);
    }
    // One node in eight gets brackets it may not need, to vary the written form without changing
    // the value.
    n->ExtraBrackets = Uniform(0, 7) == 0;
    return n;
  }

 private:
  std::mt19937 Random;
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random); }
};

TEST(StepProperty, ClickedToTheEndATermShowsItsTrueValueOrItsFault) {
  // A fixed seed repeats the same terms from run to run, so a failure can be reproduced.
  TGenerator generator(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::unique_ptr<TNode> tree = generator.Make(4);
    const std::string term = Print(*tree);
    const TTruth truth = Evaluate(*tree);
    SCOPED_TRACE("term «" + term + "»");

    TPlainWindow window;
    window.Term = term;
    TClick click;
    int clicks = 0;
    // Stops when the button is disabled or a message appears. The limit of 200 keeps an endless
    // term from hanging the test; the check on Enabled below then reports it.
    do {
      click = window.Click();
      ++clicks;
    } while (click.Enabled && !click.Message() && clicks < 200);

    if (truth.DivZero && !truth.Overflow) {
      EXPECT_EQ(click.Message(), kDivisionByZero);
    } else if (truth.Overflow && !truth.DivZero) {
      EXPECT_EQ(click.Message(), kIntegerOverflow);
    } else if (truth.DivZero || truth.Overflow) {
      // With both faults in the term, the order of the steps decides which is met first, so only
      // the presence of a message is checked.
      EXPECT_TRUE(click.Message().has_value());
    } else {
      ASSERT_FALSE(click.Message().has_value()) << *click.Message();
      ASSERT_FALSE(click.Enabled) << "still clicking after " << clicks << " clicks";
      ASSERT_FALSE(window.Lines.empty());
      // The last line is what the step took for a single integer: brackets may remain
      // around it, as in «(-9)».
      int32_t value = 0;
      ASSERT_EQ(CheckInteger(StripNumberBrackets(window.Lines.back()), value), 0)
          << window.Lines.back();
      // Compared with the 64-bit truth, so a result that had wrapped to 32 bits would not match.
      EXPECT_EQ(value, truth.Value);
    }
  }
}

}  // namespace
}  // namespace kalvora::testing
