// Integer text: scanning with stop index, whole-text conversion and decimal form.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

struct TScanCase {
  std::string Text;
  int32_t Value;
  int32_t Stop;
};

void PrintTo(const TScanCase& c, std::ostream* os) {
  *os << test::Shown(c.Text);
}

class ScanIntegerTest : public testing::TestWithParam<TScanCase> {};

TEST_P(ScanIntegerTest, GivesValueAndStopIndex) {
  const TScanCase& c = GetParam();
  const TScanResult r = ScanInteger(c.Text);
  EXPECT_EQ(r.Stop, c.Stop) << "text «" << c.Text << "»";
  EXPECT_EQ(r.Value, c.Value) << "text «" << c.Text << "»";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanIntegerTest,
    testing::Values(
        // whole text accepted
        TScanCase{"0", 0, 0}, TScanCase{"123", 123, 0}, TScanCase{"  42", 42, 0},
        TScanCase{"+7", 7, 0}, TScanCase{"-7", -7, 0}, TScanCase{"-0", 0, 0},
        TScanCase{"00000000000000000001", 1, 0}, TScanCase{"2147483647", 2147483647, 0},
        TScanCase{"-2147483648", std::numeric_limits<int32_t>::min(), 0},
        // hexadecimal: every prefix, either case, all 32 bits, sign wraps
        TScanCase{"$1F", 31, 0}, TScanCase{"x10", 16, 0}, TScanCase{"X10", 16, 0},
        TScanCase{"0x1f", 31, 0}, TScanCase{"0XfF", 255, 0}, TScanCase{"$FFFFFFFF", -1, 0},
        TScanCase{"0x80000000", std::numeric_limits<int32_t>::min(), 0},
        TScanCase{"-0x80000000", std::numeric_limits<int32_t>::min(), 0}, TScanCase{"-$1", -1, 0},
        TScanCase{" -x7fffffff", -2147483647, 0}, TScanCase{"0x00000000FFFFFFFF", -1, 0},
        // a stray character stops the scan at its own index, value without the sign
        TScanCase{"12a", 12, 3}, TScanCase{"1 ", 1, 2}, TScanCase{"-12a", 12, 4},
        TScanCase{"- 7", 0, 2}, TScanCase{"--1", 0, 2}, TScanCase{"1-", 1, 2},
        TScanCase{"0y", 0, 2}, TScanCase{"$g", 0, 2}, TScanCase{"0x1G", 1, 4},
        TScanCase{"x-1", 0, 2}, TScanCase{"(5)", 0, 1},
        // a digit arriving after too large a value stops the scan
        TScanCase{"99999999999", 999999999, 10}, TScanCase{"4294967295", 429496729, 10},
        TScanCase{"$123456789", 305419896, 10}, TScanCase{"0x123456789", 305419896, 11},
        // decimal range test at the end: length + 1, wrapped value with sign
        TScanCase{"2147483648", std::numeric_limits<int32_t>::min(), 11},
        TScanCase{"2147483649", -2147483647, 11}, TScanCase{"-2147483649", 2147483647, 12},
        // the text ends before the first digit
        TScanCase{"", 0, 1}, TScanCase{"   ", 0, 4}, TScanCase{"-", 0, 2}, TScanCase{" +", 0, 3},
        // a hexadecimal prefix at the very end
        TScanCase{"0x", 0, 4}, TScanCase{"$", 0, 3}, TScanCase{"x", 0, 3}, TScanCase{"-0X", 0, 5},
        TScanCase{" $", 0, 4}));

TEST(TextToIntegerTest, ConvertsWholeTextsAndThrowsOnTheRest) {
  EXPECT_EQ(TextToInteger("-2147483648"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TextToInteger(" $10"), 16);
  for (const char* bad : {"", "5 ", "2147483648", "0x", "(5)", "1e3"}) {
    EXPECT_THROW(TextToInteger(bad), TConversionError) << "text «" << bad << "»";
  }
}

TEST(DecimalTextTest, ShortestFormWithMinusSign) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(10), "10");
  EXPECT_EQ(DecimalText(-1), "-1");
  EXPECT_EQ(DecimalText(2147483647), "2147483647");
  EXPECT_EQ(DecimalText(std::numeric_limits<int32_t>::min()), "-2147483648");
  std::string out = "Push";
  AppendDecimal(out, -305);
  EXPECT_EQ(out, "Push-305");
}

TEST(EngineArithmeticTest, WrapsWithoutOverflow) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(WrapAdd(kMax, 1), kMin);
  EXPECT_EQ(WrapSub(kMin, 1), kMax);
  EXPECT_EQ(WrapMul(65536, 65536), 0);
  EXPECT_EQ(WrapMul(99999, 99999), 1409865409);
  EXPECT_EQ(WrapNeg(kMin), kMin);
  EXPECT_EQ(WrapAbs(kMin), kMin);
  EXPECT_EQ(WrapAbs(-5), 5);
}

}  // namespace
}  // namespace kalvora
