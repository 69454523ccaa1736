// The ready-operation search over compiled listings, and what each ready operation is.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

using test::CompileTerm;

// The search as the calculation step runs it: From = 1, then K + 1 until -1.
std::vector<int32_t> ReadyIndexes(const TListing& listing) {
  std::vector<int32_t> found;
  // The search includes its start index, so k + 1 is needed to move past the operation just found;
  // starting at k would return it again.
  for (int32_t k = FindReadyOperation(listing, 1); k != -1;
       k = FindReadyOperation(listing, k + 1)) {
    found.push_back(k);
    // The indexes found can't outnumber the listing's entries unless one comes back, so passing
    // that count ends the loop and the comparison fails instead of the test hanging.
    if (found.size() > static_cast<size_t>(listing.Count())) break;  // a search that repeats
  }
  return found;
}

struct TSearchCase {
  std::string Term;
  std::vector<int32_t> Ready;
};

void PrintTo(const TSearchCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class ReadySearchTest : public testing::TestWithParam<TSearchCase> {};

TEST_P(ReadySearchTest, FindsEveryReadyOperationInOrder) {
  const TListing listing = CompileTerm(GetParam().Term).Listing;
  EXPECT_EQ(ReadyIndexes(listing), GetParam().Ready);
  // no index below 4 is a two-operand operation, so From 0 finds what From 1 finds
  EXPECT_EQ(FindReadyOperation(listing, 0), FindReadyOperation(listing, 1));
}

// A push takes two entries, the word and its constant. 2*3+4*5 is listed as Push, 2, Push, 3, *,
// Push, 4, Push, 5, *, +, Stop, which puts the ready products at 4 and 9; the + at 10 is not
// ready, as its operands are results. In x*2*3 the first product has a variable on its left and
// the second a result, so nothing is found. In ABS(ABS(-1)) the inner call is ready at 2, the
// outer one is not.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadySearchTest,
    testing::Values(TSearchCase{"2*3+4*5", {4, 9}}, TSearchCase{"12+2*3", {6}},
                    TSearchCase{"x*2*3", {}}, TSearchCase{"(1+2)*(3+4)", {4, 9}},
                    TSearchCase{"2-3*4", {6}}, TSearchCase{"2*3*12-1+(2-1)", {4, 15}},
                    TSearchCase{"0x10+1+x", {4}}, TSearchCase{"1--2", {4}}, TSearchCase{"x", {}},
                    // a negation of a variable is neither a subtraction nor a unit
                    TSearchCase{"-x+1", {}}, TSearchCase{"-(2+3)", {4}},
                    // negation and absolute value units are ready of their own
                    TSearchCase{"2*(-(-7))", {4}}, TSearchCase{"2*-(-7)", {4}},
                    TSearchCase{"abs(-7)+1", {2}}, TSearchCase{"(-ABS(3))", {2}},
                    TSearchCase{"ABS(ABS(-1))", {2}}, TSearchCase{"3-(-(4))*2", {4}},
                    TSearchCase{"-(1)+-(2)", {2, 5}},
                    // a listing of nothing but one push
                    TSearchCase{"((-1))", {1}}, TSearchCase{"-1", {1}}, TSearchCase{"5", {1}},
                    // listings of terms with errors are searched alike
                    TSearchCase{"5*-foo", {}}, TSearchCase{"", {}}, TSearchCase{"2+3)", {4}}));

TEST(FindOperatorTest, TheMinusOfANegationIsNoOperator) {
  const TListing negation = CompileTerm("-x+1").Listing;  // LoadVar1, -, Push, 1, +, Stop
  // Entry 1 is the minus of the negation; the search passes over it to the + at 4.
  EXPECT_EQ(FindOperator(negation, 0), 4);
  const TListing difference = CompileTerm("x-1").Listing;  // LoadVar1, Push, 1, -, Stop
  EXPECT_EQ(FindOperator(difference, 0), 3);
  EXPECT_EQ(FindOperator(difference, 4), -1);
  EXPECT_EQ(FindOperator(difference, 5), -1);
}

TEST(FindOperatorTest, EmptyListingAndStartPastTheEnd) {
  const TListing empty;
  EXPECT_EQ(FindOperator(empty, 0), -1);
  EXPECT_EQ(FindReadyOperation(empty, 0), -1);
  EXPECT_EQ(FindReadyOperation(empty, 1), -1);
  const TListing sum = CompileTerm("1+2").Listing;
  // The + of 1+2 is at 4 and Stop at 5, while 6 equals the entry count, so both starts lie behind
  // the one operation.
  EXPECT_EQ(FindReadyOperation(sum, 5), -1);
  EXPECT_EQ(FindReadyOperation(sum, 6), -1);
}

// An operation at k has its pushes at k - 4 and k - 2, each followed by its constant. For 4 these
// are entries 0 and 2, for 9 they are 5 and 7. For 10 both places hold constants, and for 3 the
// first would be -1, before the listing begins.
TEST(HasPushedOperandsTest, LooksAtTheTwoPushPlaces) {
  const TListing listing = CompileTerm("2*3+4*5").Listing;
  EXPECT_TRUE(HasPushedOperands(listing, 4));
  EXPECT_FALSE(HasPushedOperands(listing, 3));
  EXPECT_TRUE(HasPushedOperands(listing, 9));
  EXPECT_FALSE(HasPushedOperands(listing, 10));
  const TListing lone = CompileTerm("1").Listing;
  EXPECT_FALSE(HasPushedOperands(lone, 2));
}

struct TDescribeCase {
  std::string Term;
  int32_t K;
  TReadyKind Kind;
  uint8_t Op;
  // For a negation, an absolute value or a lone push this is the single operand before the
  // operation is applied: -(-7) gives -7, not 7.
  int32_t Left;
  int32_t Right;
  // Character positions in the term, counted from 1, with both ends included.
  TSpan Span;
};

void PrintTo(const TDescribeCase& c, std::ostream* os) {
  *os << test::Shown(c.Term) << " at " << c.K;
}

class DescribeReadyOperationTest : public testing::TestWithParam<TDescribeCase> {};

TEST_P(DescribeReadyOperationTest, KindOperandsAndSpan) {
  const TDescribeCase& c = GetParam();
  const TListing listing = CompileTerm(c.Term).Listing;
  const TReadyOperation op = DescribeReadyOperation(listing, c.K);
  EXPECT_EQ(op.Kind, c.Kind);
  // Op and Right are compared for two-operand operations alone; in the other rows their values
  // have no effect.
  if (c.Kind == TReadyKind::Binary) {
    EXPECT_EQ(op.Op, c.Op);
    EXPECT_EQ(op.Right, c.Right);
  }
  EXPECT_EQ(op.Left, c.Left);
  EXPECT_EQ(op.Span.First, c.Span.First);
  EXPECT_EQ(op.Span.Last, c.Span.Last);
}

constexpr TReadyKind kBinary = TReadyKind::Binary;
constexpr TReadyKind kNegate = TReadyKind::Negate;
constexpr TReadyKind kAbsolute = TReadyKind::Absolute;
constexpr TReadyKind kLonePush = TReadyKind::LonePush;

// Brackets around a single operand belong to the span, those around a whole two-operand operation
// do not: (2)+(3) gives 1 to 7, but the second sum in (1+2)*(3+4) gives 8 to 10. A negation takes
// in the brackets around it, so 2*(-(-7)) gives 3 to 9. In (-ABS(3)) the minus stands between the
// outer bracket and the call, which leaves 3 to 8.
INSTANTIATE_TEST_SUITE_P(Table, DescribeReadyOperationTest,
                         testing::Values(
                             // a two-operand operation spans from its left push to its right push
                             TDescribeCase{"2*3+4*5", 4, kBinary, opMul, 2, 3, {1, 3}},
                             TDescribeCase{"2*3+4*5", 9, kBinary, opMul, 4, 5, {5, 7}},
                             TDescribeCase{"(1+2)*(3+4)", 9, kBinary, opAdd, 3, 4, {8, 10}},
                             TDescribeCase{"(2)+(3)", 4, kBinary, opAdd, 2, 3, {1, 7}},
                             TDescribeCase{"3*(-2)", 4, kBinary, opMul, 3, -2, {1, 6}},
                             TDescribeCase{"1--2", 4, kBinary, opSub, 1, -2, {1, 4}},
                             TDescribeCase{"8/-0x2", 4, kBinary, opDiv, 8, -2, {1, 6}},
                             TDescribeCase{"2*3*12-1+(2-1)", 15, kBinary, opSub, 2, 1, {11, 13}},
                             // units replace their own span
                             TDescribeCase{"2*(-(-7))", 4, kNegate, 0, -7, 0, {3, 9}},
                             TDescribeCase{"abs(-7)+1", 2, kAbsolute, 0, -7, 0, {1, 7}},
                             TDescribeCase{"(-ABS(3))", 2, kAbsolute, 0, 3, 0, {3, 8}},
                             TDescribeCase{"((-1))", 1, kLonePush, 0, -1, 0, {1, 6}},
                             TDescribeCase{
                                 "-2147483648", 1, kLonePush, 0, -2147483647 - 1, 0, {1, 11}}));

}  // namespace
}  // namespace kalvora
