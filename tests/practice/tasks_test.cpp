// The task generator's promises, for every level: each task is solved cleanly by the step,
// its numbers and every intermediate result stay within the level's sizes, it uses the
// level's features, and the tasks are reproducible by seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/term_engine.h"
#include "practice/tasks.h"
#include "step/plain_window.h"

namespace kalvora::testing {
namespace {

struct TLevelPromise {
  int Level;
  int64_t MinResult, MaxResult;  // every number of every line the step writes
  int64_t MaxAddend;             // a number written as an operand of "+" or "-"
  int64_t MaxFactor;             // a number written as an operand of "*" or "/"
  int MinOperations, MaxOperations;
};

void PrintTo(const TLevelPromise& promise, std::ostream* os) {
  *os << "level " << promise.Level;
}

const TLevelPromise kPromises[] = {
    {1, 0, 100, 20, 20, 2, 4},
    {2, 0, 100, 100, 20, 3, 5},
    {3, -1000, 1000, 100, 20, 3, 5},
};

// What the compiled task shows: its operations, and whether it negates or takes "ABS".
struct TShape {
  int Operations = 0;
  bool Negation = false;
  bool NegativeNumber = false;
  bool Abs = false;
  std::vector<std::string> Oversized;  // numbers written larger than their operation allows
};

TShape ShapeOf(const std::string& task, const TLevelPromise& promise) {
  TEngineVars vars;
  Compile(task, "x", "y", vars);
  EXPECT_EQ(vars.ErrorPos, 0) << task;
  TShape shape;
  struct TSlot {
    bool Written;
    int64_t Value;
  };
  std::vector<TSlot> stack;
  const auto check = [&](const TSlot& slot, int64_t limit, const char* what) {
    if (slot.Written && std::abs(slot.Value) > limit) {
      shape.Oversized.push_back(std::to_string(slot.Value) + what);
    }
  };
  for (const TListingEntry& e : vars.Listing.Entries) {
    if (e.IsConst) {
      stack.push_back({true, e.Value});
      shape.NegativeNumber |= e.Value < 0;
      continue;
    }
    switch (e.Op) {
      case opPush:
      case opStop:
        break;
      case opNeg:
      case opAbs:
        ++shape.Operations;
        (e.Op == opNeg ? shape.Negation : shape.Abs) = true;
        check(stack.back(), promise.MaxAddend, " under a sign or ABS");
        stack.back().Written = false;
        break;
      default: {
        ++shape.Operations;
        const bool sum = e.Op == opAdd || e.Op == opSub;
        const int64_t limit = sum ? promise.MaxAddend : promise.MaxFactor;
        check(stack[stack.size() - 1], limit, sum ? " in a sum" : " in a product");
        check(stack[stack.size() - 2], limit, sum ? " in a sum" : " in a product");
        stack.pop_back();
        stack.back().Written = false;
      }
    }
  }
  return shape;
}

int Nesting(const std::string& text) {
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')') --depth;
  }
  return deepest;
}

// Clicks the step button from task to its end and checks every promise on the way.
void ExpectSolvedCleanly(const std::string& task, const TLevelPromise& promise) {
  TPlainWindow window;
  window.Term = task;
  int clicks = 0;
  while (window.Enabled && clicks < 100) {
    const TClick click = window.Click();
    ++clicks;
    ASSERT_FALSE(click.Message()) << "click " << clicks << ": " << *click.Message();
    ASSERT_EQ(click.Lines.size(), 1u)
        << "click " << clicks << ": an error line or an uneven division";
    ASSERT_EQ(click.Beeps, 0);
    TEngineVars line;
    Compile(click.Lines.front(), "x", "y", line);
    ASSERT_EQ(line.ErrorPos, 0) << click.Lines.front();
    for (const TListingEntry& e : line.Listing.Entries) {
      if (!e.IsConst) continue;
      EXPECT_GE(e.Value, promise.MinResult) << click.Lines.front();
      EXPECT_LE(e.Value, promise.MaxResult) << click.Lines.front();
    }
  }
  EXPECT_FALSE(window.Enabled) << "no single integer after " << clicks << " clicks";
  EXPECT_GE(clicks, 3) << "at least two steps";
  // The last line is the task's true value.
  TEngineVars whole;
  Compile(task, "x", "y", whole);
  int32_t result = 0;
  ASSERT_EQ(CheckInteger(StripNumberBrackets(window.Lines.back()), result), 0);
  EXPECT_EQ(result, RunCode(whole.CodeBuffer, 0, 0));
}

class GeneratedTasks : public ::testing::TestWithParam<TLevelPromise> {};

TEST_P(GeneratedTasks, KeepEveryPromiseOfTheirLevel) {
  const TLevelPromise& promise = GetParam();
  int negations = 0, absolutes = 0, brackets = 0;
  for (const uint64_t seed : {1u, 2u, 20261215u}) {
    TTaskGenerator generator(seed);
    std::string last;
    for (int i = 0; i < 300; ++i) {
      const std::string task = generator.Next(promise.Level);
      SCOPED_TRACE("level " + std::to_string(promise.Level) + ": «" + task + "»");
      EXPECT_NE(task, last);
      last = task;
      ExpectSolvedCleanly(task, promise);
      const TShape shape = ShapeOf(task, promise);
      EXPECT_TRUE(shape.Oversized.empty()) << shape.Oversized.front();
      EXPECT_GE(shape.Operations, promise.MinOperations);
      EXPECT_LE(shape.Operations, promise.MaxOperations);
      EXPECT_EQ(task.find_first_of(" xXyY"), std::string::npos);
      const int nesting = Nesting(task);
      switch (promise.Level) {
        case 1:
          EXPECT_EQ(nesting, 0);
          break;
        case 2:
          EXPECT_GE(nesting, 1);
          EXPECT_LE(nesting, 2);
          break;
        default:
          EXPECT_TRUE(shape.Negation || shape.NegativeNumber) << "no negative number";
      }
      if (promise.Level < 3) {
        EXPECT_FALSE(shape.Negation || shape.NegativeNumber || shape.Abs);
      }
      negations += shape.Negation;
      absolutes += shape.Abs;
      brackets += nesting > 0;
    }
  }
  if (promise.Level == 3) {
    EXPECT_GT(negations, 50) << "unary minus";
    EXPECT_GT(absolutes, 50) << "ABS";
    EXPECT_GT(brackets, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Tasks, GeneratedTasks, ::testing::ValuesIn(kPromises),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.Level);
                         });

TEST(Tasks, TheSpareTasksKeepTheirLevelsPromisesToo) {
  for (const TLevelPromise& promise : kPromises) {
    for (const std::string& task : SpareTasks(promise.Level)) {
      SCOPED_TRACE(task);
      ExpectSolvedCleanly(task, promise);
      EXPECT_TRUE(SolvesCleanly(task, LevelBounds(promise.Level)));
      EXPECT_TRUE(ShapeOf(task, promise).Oversized.empty());
    }
  }
}

TEST(Tasks, TheSameSeedGivesTheSameTasks) {
  TTaskGenerator a(77), b(77), c(78);
  bool differs = false;
  for (int i = 0; i < 60; ++i) {
    const int level = 1 + i % 3;
    const std::string task = a.Next(level);
    EXPECT_EQ(task, b.Next(level));
    differs |= task != c.Next(level);
  }
  EXPECT_TRUE(differs);
}

// The seed of `kalvora-term task --seed`, of the window's KALVORA_SEED and of the page's
// ?seed=: decimal digits for 0 to 2^64 - 1, nothing else.
TEST(Tasks, ASeedIsDigitsForSixtyFourBits) {
  const struct {
    const char* Text;
    std::optional<uint64_t> Seed;
  } cases[] = {
      {"0", 0u},
      {"4711", 4711u},
      {"007", 7u},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // one more than 64 bits hold
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseSeed(c.Text), c.Seed) << '"' << c.Text << '"';
  // Only the view's characters count, not what follows them.
  EXPECT_EQ(ParseSeed(std::string_view("123456", 3)), 123u);
}

// What the tasks practise, measured over a few hundred tasks of each of a few seeds. Level 1
// writes no brackets, so each pattern is read straight off the text.
TEST(Tasks, LevelOneMixesTheRanksAndLevelThreeKeepsAbsAndDoubleMinusRare) {
  const std::regex sum("[+-]");
  const std::regex product("[*/]");
  const std::regex pointFirst("[+-][0-9]+[*/]");            // 3+4*5
  const std::regex leftToRight("-[0-9]+[+-]|/[0-9]+[*/]");  // 10-3+2, 24/4*2
  for (const uint64_t seed : {1u, 2024u, 987654321u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TTaskGenerator generator(seed);
    constexpr int kCount = 300;
    int pointFirstCount = 0;
    int leftToRightCount = 0;
    for (int i = 0; i < kCount; ++i) {
      const std::string task = generator.Next(1);
      ASSERT_TRUE(std::regex_search(task, sum) && std::regex_search(task, product)) << task;
      pointFirstCount += std::regex_search(task, pointFirst);
      leftToRightCount += std::regex_search(task, leftToRight);
    }
    EXPECT_GE(pointFirstCount, kCount * 40 / 100);
    EXPECT_GE(leftToRightCount, kCount * 25 / 100);
    int abs = 0;
    int doubleMinus = 0;
    for (int i = 0; i < kCount; ++i) {
      const std::string task = generator.Next(3);
      abs += task.find("ABS") != std::string::npos;
      doubleMinus += task.find("-(-") != std::string::npos;
    }
    EXPECT_LE(abs, kCount * 15 / 100);
    EXPECT_LE(doubleMinus, kCount * 15 / 100);
  }
}

TEST(Tasks, WhatSolvesCleanlyRefuses) {
  const struct {
    std::string Task;
    int Level;
  } refused[] = {
      {"7/2+1", 1},      // an uneven division
      {"5/0+1", 1},      // the message box
      {"2+", 1},         // an error line
      {"2+3", 1},        // a single step
      {"50*3-1", 1},     // 150 is too large
      {"3-5+4", 1},      // -2 is no natural number
      {"x+1*2", 1},      // never a single integer
      {"999*999-1", 3},  // beyond ±1000
  };
  for (const auto& r : refused)
    EXPECT_FALSE(SolvesCleanly(r.Task, LevelBounds(r.Level))) << r.Task;
  EXPECT_TRUE(SolvesCleanly("2*3+4*5", LevelBounds(1)));
  EXPECT_TRUE(SolvesCleanly("3-5+4", LevelBounds(3)));
}

}  // namespace
}  // namespace kalvora::testing
