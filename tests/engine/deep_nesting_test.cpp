// Terms nested far deeper than any call stack could follow, each 1,000,000 bytes long.
#include <cstdint>
#include <random>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

using test::CompileTerm;

constexpr size_t kTermBytes = 1'000'000;

std::string Nested(const std::string& open, int32_t depth, const std::string& inner) {
  std::string term;
  term.reserve(kTermBytes);
  for (int32_t i = 0; i < depth; ++i)
    term += open;
  term += inner;
  term.append(static_cast<size_t>(depth), ')');
  return term;
}

int32_t RunCompiled(const TCompileResult& r) {
  return RunCode(std::span<const uint8_t>(r.CodeBuffer).first(static_cast<size_t>(r.CodeLength)), 0,
                 0);
}

TEST(DeepNestingTest, BracketsAroundOneConstant) {
  constexpr int32_t n = 499'999;
  const std::string term = Nested("(", n, "01");
  ASSERT_EQ(term.size(), kTermBytes);
  const TCompileResult r = CompileTerm(term);
  EXPECT_EQ(r.ErrorKind, TCompileError::None);
  EXPECT_EQ(r.ErrorPos, 0);
  EXPECT_EQ(r.CodeLength, 6);
  ASSERT_EQ(r.Listing.Count(), 3);
  EXPECT_EQ(r.Listing.Text(1), "1");
  EXPECT_EQ(r.Listing.Text(2), "Stop");
  // every pair of brackets holds nothing but the push
  EXPECT_EQ(r.Listing[1].UnitFirst, 0);
  EXPECT_EQ(r.Listing[1].UnitSpan, (TSpan{1, static_cast<int32_t>(kTermBytes)}));
}

TEST(DeepNestingTest, OpeningBracketsOnly) {
  const TCompileResult r = CompileTerm(std::string(kTermBytes, '('));
  // an operand is missing at the end, then every bracket on the way out misses its ")"
  EXPECT_EQ(r.ErrorKind, TCompileError::CloseBracketExpected);
  EXPECT_EQ(r.ErrorPos, static_cast<int32_t>(kTermBytes) + 1);
  EXPECT_EQ(test::Texts(r.Listing), std::vector<std::string>{"Stop"});
}

// ABS(ABS(…ABS(00001)…)): 1019 "Abs" fit behind the push, the 1020th is refused when the
// parse stands 1020 characters past the constant.
TEST(DeepNestingTest, AbsoluteValues) {
  constexpr int32_t n = 199'999;
  const std::string term = Nested("ABS(", n, "00001");
  ASSERT_EQ(term.size(), kTermBytes);

  const TCompileResult r = CompileTerm(term);
  EXPECT_EQ(r.ErrorKind, TCompileError::CodeFull);
  EXPECT_EQ(r.ErrorPos, 4 * n + 6 + 1020);
  EXPECT_EQ(r.CodeLength, 5 + n + 1);
  ASSERT_EQ(r.Listing.Count(), n + 3);
  EXPECT_EQ(r.Listing.Text(0), "Push");
  EXPECT_EQ(r.Listing.Text(1), "1");
  EXPECT_EQ(r.Listing.Text(n + 1), "Abs");
  EXPECT_EQ(r.Listing.Text(n + 2), "Stop");

  const TCompileResult big = CompileTerm(term, "x", "y", 1 << 20);
  EXPECT_EQ(big.ErrorKind, TCompileError::None);
  EXPECT_EQ(big.ErrorPos, 0);
  EXPECT_EQ(big.Listing[2].UnitSpan, (TSpan{4 * n - 3, 4 * n + 6}));
  EXPECT_EQ(big.Listing[3].UnitFirst, -1);
  EXPECT_EQ(RunCompiled(big), 1);
}

TEST(DeepNestingTest, Negations) {
  constexpr int32_t n = 333'333;
  const std::string term = Nested("-(", n, "1");
  ASSERT_EQ(term.size(), kTermBytes);

  const TCompileResult r = CompileTerm(term);
  EXPECT_EQ(r.ErrorKind, TCompileError::CodeFull);
  EXPECT_EQ(r.ErrorPos, 2 * n + 2 + 1020);
  EXPECT_EQ(r.CodeLength, 5 + n + 1);
  ASSERT_EQ(r.Listing.Count(), n + 3);
  EXPECT_EQ(r.Listing.Text(1), "1");
  EXPECT_EQ(r.Listing[n + 1].Op, opNeg);
  EXPECT_EQ(r.Listing.Text(n + 2), "Stop");

  const TCompileResult big = CompileTerm(term, "x", "y", 1 << 20);
  EXPECT_EQ(big.ErrorKind, TCompileError::None);
  // only the innermost negation negates a single push
  EXPECT_EQ(big.Listing[2].UnitFirst, 0);
  EXPECT_EQ(big.Listing[2].UnitSpan, (TSpan{2 * n - 1, 2 * n + 2}));
  EXPECT_EQ(big.Listing[3].UnitFirst, -1);
  EXPECT_EQ(RunCompiled(big), -1);  // an odd number of negations
}

TEST(DeepNestingTest, RandomBytes) {
  std::mt19937 random(20240607);
  std::string term(kTermBytes, '\0');
  for (char& ch : term)
    ch = static_cast<char>(random() & 0xFF);
  const TCompileResult r = CompileTerm(term);
  EXPECT_NE(r.ErrorKind, TCompileError::None);
  EXPECT_NE(r.ErrorPos, 0);
  EXPECT_EQ(r.Listing.Entries.back().Text, "Stop");
}

}  // namespace
}  // namespace kalvora
