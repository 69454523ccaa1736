// The compiler: listing, error kind and position, code bytes, the capacity of the code
// area, and the unit spans recorded for the calculation step.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

using test::CompileTerm;
using test::kUntouched;
using test::TCompiled;
using Texts = std::vector<std::string>;

std::string JoinedWithCrLf(const Texts& texts) {
  std::string joined;
  for (const std::string& t : texts)
    joined += t + "\r\n";
  return joined;
}

// Bytes one listing entry occupies in the code area.
int32_t ItemSize(const TListingEntry& entry) {
  return entry.IsConst ? 4 : 1;
}

TEST(OpNamesTest, TenNamesInOpcodeOrder) {
  const Texts expected = {"LoadVar1", "LoadVar2", "Push", "+", "-", "*", "/", "Abs", "-", "Stop"};
  ASSERT_EQ(OpNames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(OpNames[i], expected[i]);
}

TEST(ErrorTextsTest, EightTextsByKind) {
  EXPECT_STREQ(ErrorTexts[0], "Speicherplatz im Codefeld reicht nicht");
  EXPECT_STREQ(ErrorTexts[1], "Operator erwartet");
  EXPECT_STREQ(ErrorTexts[2], "\"(\" erwartet");
  EXPECT_STREQ(ErrorTexts[3], "Unbekannte Funktion");
  EXPECT_STREQ(ErrorTexts[4], "\")\" erwartet");
  EXPECT_STREQ(ErrorTexts[5], "Konstante, Variable oder Funktion erwartet");
  EXPECT_STREQ(ErrorTexts[6], "Fehler in Konstante");
  EXPECT_STREQ(ErrorTexts[7], "Klammer-Fehler");
}

struct TCompileCase {
  std::string Term;
  int32_t Kind;
  int32_t ErrorPos;
  Texts Listing;
};

void PrintTo(const TCompileCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class CompileTableTest : public testing::TestWithParam<TCompileCase> {};

TEST_P(CompileTableTest, KindPositionAndListing) {
  const TCompileCase& c = GetParam();
  const TCompiled r = CompileTerm(c.Term);
  EXPECT_EQ(r.Kind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(r.Texts(), c.Listing);
  EXPECT_EQ(r.ListingText, JoinedWithCrLf(c.Listing));
  int32_t length = 0;
  for (const TListingEntry& entry : r.Listing.Entries)
    length += ItemSize(entry);
  EXPECT_EQ(r.CodeLength, length);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompileTableTest,
    testing::Values(
        TCompileCase{"2+3*4-5",
                     0,
                     0,
                     {"Push", "2", "Push", "3", "Push", "4", "*", "+", "Push", "5", "-", "Stop"}},
        TCompileCase{"8-4-2", 0, 0, {"Push", "8", "Push", "4", "-", "Push", "2", "-", "Stop"}},
        TCompileCase{"8/4/2", 0, 0, {"Push", "8", "Push", "4", "/", "Push", "2", "/", "Stop"}},
        TCompileCase{"(((1)))", 0, 0, {"Push", "1", "Stop"}},
        TCompileCase{"x", 0, 0, {"LoadVar1", "Stop"}},
        TCompileCase{"X*Y", 0, 0, {"LoadVar1", "LoadVar2", "*", "Stop"}},
        TCompileCase{"-x*2", 0, 0, {"LoadVar1", "-", "Push", "2", "*", "Stop"}},
        TCompileCase{"-2*3", 0, 0, {"Push", "-2", "Push", "3", "*", "Stop"}},
        TCompileCase{"5--3", 0, 0, {"Push", "5", "Push", "-3", "-", "Stop"}},
        TCompileCase{"ABS(-3)", 0, 0, {"Push", "-3", "Abs", "Stop"}},
        TCompileCase{"abs(x)", 0, 0, {"LoadVar1", "Abs", "Stop"}},
        TCompileCase{"-ABS(3)", 0, 0, {"Push", "3", "Abs", "-", "Stop"}},
        TCompileCase{"-(2+3)", 0, 0, {"Push", "2", "Push", "3", "+", "-", "Stop"}},
        TCompileCase{"2*-(-7)", 0, 0, {"Push", "2", "Push", "-7", "-", "*", "Stop"}},
        TCompileCase{"0x1F", 0, 0, {"Push", "31", "Stop"}},
        TCompileCase{"0xFFFFFFFF", 0, 0, {"Push", "-1", "Stop"}},
        TCompileCase{"-0x10", 0, 0, {"Push", "-16", "Stop"}},
        TCompileCase{"-2147483648", 0, 0, {"Push", "-2147483648", "Stop"}},
        TCompileCase{"1/0", 0, 0, {"Push", "1", "Push", "0", "/", "Stop"}},
        TCompileCase{"", 6, 1, {"Stop"}}, TCompileCase{"2+", 6, 3, {"Push", "2", "+", "Stop"}},
        TCompileCase{"()", 6, 2, {"Stop"}}, TCompileCase{"2*)", 6, 3, {"Push", "2", "*", "Stop"}},
        TCompileCase{"(2", 5, 3, {"Push", "2", "Stop"}},
        TCompileCase{"(2(", 5, 3, {"Push", "2", "Stop"}},
        TCompileCase{"(2+3", 5, 5, {"Push", "2", "Push", "3", "+", "Stop"}},
        TCompileCase{"2)", 8, 2, {"Push", "2", "Stop"}},
        TCompileCase{"2)3", 8, 2, {"Push", "2", "Stop"}},
        TCompileCase{"(2))", 8, 4, {"Push", "2", "Stop"}},
        TCompileCase{"2 3", 2, 2, {"Push", "2", "Stop"}}, TCompileCase{" 2", 2, 1, {"Stop"}},
        TCompileCase{"2(", 2, 2, {"Push", "2", "Stop"}},
        TCompileCase{"x(", 2, 2, {"LoadVar1", "Stop"}},
        TCompileCase{"2x", 2, 2, {"Push", "2", "Stop"}},
        TCompileCase{"ABS5", 3, 4, {"Push", "5", "Abs", "Stop"}},
        TCompileCase{"ABS", 6, 4, {"Abs", "Stop"}}, TCompileCase{"ABSX", 4, 5, {"Stop"}},
        TCompileCase{"SIN(1)", 2, 4, {"Stop"}},
        TCompileCase{"+5", 4, 1, {"Push", "5", "+", "Stop"}},
        TCompileCase{"2**3", 4, 3, {"Push", "2", "*", "Push", "3", "*", "Stop"}},
        TCompileCase{"-", 4, 2, {"-", "Stop"}},
        TCompileCase{"--5", 4, 2, {"-", "Push", "5", "-", "Stop"}},
        TCompileCase{"5*-foo", 4, 7, {"Push", "5", "-", "*", "Stop"}},
        TCompileCase{"$1F", 2, 1, {"Stop"}}, TCompileCase{"2\xC3\xA4", 2, 2, {"Push", "2", "Stop"}},
        TCompileCase{"0x", 7, 1, {"Push", "0", "Stop"}},
        TCompileCase{"99999999999", 2, 10, {"Push", "999999999", "Stop"}},
        TCompileCase{"2147483648", 7, 1, {"Push", "-2147483648", "Stop"}},
        TCompileCase{"0-2147483648", 7, 3, {"Push", "0", "Push", "-2147483648", "-", "Stop"}},
        TCompileCase{"-2147483649", 7, 2, {"Push", "2147483647", "Stop"}},
        TCompileCase{"21474836490", 2, 1, {"Push", "-2147483647", "Stop"}},
        TCompileCase{"0x123456789", 2, 11, {"Push", "305419896", "Stop"}},
        TCompileCase{std::string(254, '0') + "7", 0, 0, {"Push", "7", "Stop"}},
        TCompileCase{std::string(255, '0') + "7", 2, 256, {"Push", "0", "Stop"}}));

struct TNamesCase {
  std::string Var1;
  std::string Var2;
  std::string Term;
  int32_t Kind;
  int32_t ErrorPos;
  Texts Listing;
};

void PrintTo(const TNamesCase& c, std::ostream* os) {
  *os << test::Shown(c.Term) << " with " << test::Shown(c.Var1) << ", " << test::Shown(c.Var2);
}

class VariableNamesTest : public testing::TestWithParam<TNamesCase> {};

TEST_P(VariableNamesTest, NamesDecideWhatAWordIs) {
  const TNamesCase& c = GetParam();
  const TCompiled r = CompileTerm(c.Term, c.Var1, c.Var2);
  EXPECT_EQ(r.Kind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(r.Texts(), c.Listing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VariableNamesTest,
    testing::Values(
        // variable 1 is tried first
        TNamesCase{"x", "x", "x", 0, 0, {"LoadVar1", "Stop"}},
        // a variable hides the function
        TNamesCase{"abs", "y", "abs", 0, 0, {"LoadVar1", "Stop"}},
        TNamesCase{"x", "Abs", "ABS(1)", 2, 4, {"LoadVar2", "Stop"}},
        // an empty name matches the empty name before an operator
        TNamesCase{"", "y", "+5", 0, 0, {"LoadVar1", "Push", "5", "+", "Stop"}},
        // a name that holds a digit never matches
        TNamesCase{"x1", "y", "x1", 2, 2, {"Stop"}},
        // only "a" to "z" are letters of a name; other bytes are never upper-cased into one
        TNamesCase{"\xE4", "y", "\xE4", 2, 1, {"Stop"}},
        TNamesCase{"Rate", "Zins", "rate*ZINS", 0, 0, {"LoadVar1", "LoadVar2", "*", "Stop"}}));

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values)
    bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

struct TBytesCase {
  std::string Term;
  std::vector<uint8_t> Code;
};

void PrintTo(const TBytesCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class CodeBytesTest : public testing::TestWithParam<TBytesCase> {};

TEST_P(CodeBytesTest, BytesAndNothingAfterThem) {
  const TBytesCase& c = GetParam();
  const TCompiled r = CompileTerm(c.Term);
  ASSERT_EQ(r.Kind, 0);
  ASSERT_EQ(r.CodeLength, static_cast<int32_t>(c.Code.size()));
  EXPECT_EQ(std::vector<uint8_t>(r.Code.begin(), r.Code.begin() + r.CodeLength), c.Code);
  for (size_t i = c.Code.size(); i < r.Code.size(); ++i)
    ASSERT_EQ(r.Code[i], kUntouched) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, CodeBytesTest,
                         testing::Values(TBytesCase{"2+3*4-5",
                                                    Bytes({2, 2, 0, 0, 0, 2, 3, 0, 0, 0, 2, 4,
                                                           0, 0, 0, 5, 3, 2, 5, 0, 0, 0, 4, 9})},
                                         TBytesCase{"-3", Bytes({2, 0xFD, 0xFF, 0xFF, 0xFF, 9})},
                                         TBytesCase{"-x", Bytes({0, 8, 9})},
                                         TBytesCase{"5-x", Bytes({2, 5, 0, 0, 0, 0, 4, 9})},
                                         TBytesCase{"-2147483648", Bytes({2, 0, 0, 0, 0x80, 9})},
                                         TBytesCase{"y/abs(x)", Bytes({1, 0, 7, 6, 9})}));

TEST(ListingEntryTest, EntriesKnowTheirInstructionOrConstant) {
  const TCompiled r = CompileTerm("-x--0x10");
  ASSERT_EQ(r.Texts(), (Texts{"LoadVar1", "-", "Push", "-16", "-", "Stop"}));
  const auto& e = r.Listing.Entries;
  EXPECT_FALSE(e[0].IsConst);
  EXPECT_EQ(e[0].Op, opLoadVar1);
  EXPECT_EQ(e[1].Op, opNeg);  // listed as "-" like the subtraction at 4
  EXPECT_EQ(e[2].Op, opPush);
  EXPECT_TRUE(e[3].IsConst);
  EXPECT_EQ(e[3].Value, -16);
  EXPECT_FALSE(e[4].IsConst);
  EXPECT_EQ(e[4].Op, opSub);
  EXPECT_EQ(e[5].Op, opStop);
}

TEST(ListingEntryTest, ListingIsAppendedToAndTheRestIsReset) {
  TCompiled r = CompileTerm("1+");
  ASSERT_EQ(r.Kind, 6);
  r.Kind = Compile("2", "x", "y", r.Code, kCodeCapacity, r.ErrorPos, r.CodeLength, r.ListingText,
                   r.Listing);
  EXPECT_EQ(r.Kind, 0);
  EXPECT_EQ(r.ErrorPos, 0);
  EXPECT_EQ(r.CodeLength, 6);
  EXPECT_EQ(r.ListingText, "Push\r\n2\r\nStop\r\n");
  EXPECT_EQ(r.Texts(), (Texts{"Push", "1", "+", "Stop", "Push", "2", "Stop"}));
}

TEST(EngineVarsTest, OverloadUsesTheVariablesAndFullCapacity) {
  TEngineVars vars;
  vars.CodeBuffer.fill(kUntouched);
  const std::string sum = "1" + [] {
    std::string s;
    for (int i = 1; i < 170; ++i)
      s += "+1";
    return s;
  }();
  EXPECT_EQ(Compile(sum, "x", "y", vars), 0);
  EXPECT_EQ(vars.CodeLength, 1020);
  EXPECT_EQ(vars.CodeBuffer[1019], opStop);
  EXPECT_EQ(vars.Listing.Count(), 510);
  vars.Listing.Clear();
  EXPECT_EQ(Compile(sum + "+1", "x", "y", vars), 1);
  EXPECT_EQ(vars.ErrorPos, 341);
  EXPECT_EQ(vars.CodeLength, 1026);
}

std::string Repeated(const std::string& first, const std::string& next, int count) {
  std::string text = first;
  for (int i = 1; i < count; ++i)
    text += next;
  return text;
}

struct TCapacityCase {
  std::string Name;
  std::string Term;
  int32_t Capacity;
  int32_t Kind;
  int32_t ErrorPos;
  int32_t CodeLength;
  int32_t ListingCount;
  int32_t LastStoredByte;  // index of the last byte written, -1 for none
  uint8_t LastStoredValue;
};

void PrintTo(const TCapacityCase& c, std::ostream* os) {
  *os << c.Name;
}

class CapacityTest : public testing::TestWithParam<TCapacityCase> {};

// Guard bytes past the capacity, and every byte after the last stored item, stay untouched.
TEST_P(CapacityTest, StoresOnlyWhatFitsAndStillListsEverything) {
  const TCapacityCase& c = GetParam();
  const TCompiled r = CompileTerm(c.Term, "x", "y", c.Capacity, 64);
  EXPECT_EQ(r.Kind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(r.CodeLength, c.CodeLength);
  EXPECT_EQ(r.Listing.Count(), c.ListingCount);
  EXPECT_EQ(r.Listing.Entries.back().Text, "Stop");
  if (c.LastStoredByte >= 0) {
    EXPECT_EQ(r.Code[static_cast<size_t>(c.LastStoredByte)], c.LastStoredValue);
  }
  for (size_t i = static_cast<size_t>(c.LastStoredByte + 1); i < r.Code.size(); ++i) {
    ASSERT_EQ(r.Code[i], kUntouched) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CapacityTest,
    testing::Values(
        TCapacityCase{"Sum170Ones", Repeated("1", "+1", 170), 1024, 0, 0, 1020, 510, 1019, opStop},
        // the constant at 1020 would fill the last four bytes exactly and is refused
        TCapacityCase{"Sum171Ones", Repeated("1", "+1", 171), 1024, 1, 341, 1026, 513, 1019,
                      opPush},
        TCapacityCase{"Product512X", Repeated("x", "*x", 512), 1024, 0, 0, 1024, 1024, 1023,
                      opStop},
        TCapacityCase{"Product513X", Repeated("x", "*x", 513), 1024, 1, 1026, 1026, 1026, 1023,
                      opLoadVar1},
        TCapacityCase{"PushInSix", "1", 6, 0, 0, 6, 3, 5, opStop},
        TCapacityCase{"ConstantNeedsRoomAfterIt", "1", 5, 1, 1, 6, 3, 0, opPush},
        TCapacityCase{"ZeroCapacity", "x", 0, 1, 2, 2, 2, -1, 0},
        // kind 5 for the missing ")" comes later, but the refused stop records kind 1 last
        TCapacityCase{"RefusedStopHasTheLastWord", "(x*x", 2, 1, 5, 4, 4, 1, opLoadVar1}),
    [](const testing::TestParamInfo<TCapacityCase>& info) { return info.param.Name; });

// A unit's last entry carries the index of its first entry and the term text it came from.
struct TUnit {
  int32_t Entry;
  int32_t First;
  TSpan Span;
};

struct TSpanCase {
  std::string Term;
  int32_t Kind;
  std::vector<TUnit> Units;  // every entry not named here closes no unit
};

void PrintTo(const TSpanCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class UnitSpanTest : public testing::TestWithParam<TSpanCase> {};

TEST_P(UnitSpanTest, UnitsAndTheirSpans) {
  const TSpanCase& c = GetParam();
  const TCompiled r = CompileTerm(c.Term);
  ASSERT_EQ(r.Kind, c.Kind);
  std::vector<TUnit> actual;
  for (int32_t i = 0; i < r.Listing.Count(); ++i) {
    const TListingEntry& e = r.Listing[i];
    if (e.UnitFirst != -1) {
      actual.push_back({i, e.UnitFirst, e.UnitSpan});
    } else {
      EXPECT_EQ(e.UnitSpan, TSpan{}) << "entry " << i << " closes no unit";
    }
  }
  ASSERT_EQ(actual.size(), c.Units.size());
  for (size_t u = 0; u < actual.size(); ++u) {
    EXPECT_EQ(actual[u].Entry, c.Units[u].Entry) << "unit " << u;
    EXPECT_EQ(actual[u].First, c.Units[u].First) << "unit " << u;
    EXPECT_EQ(actual[u].Span.First, c.Units[u].Span.First) << "unit " << u;
    EXPECT_EQ(actual[u].Span.Last, c.Units[u].Span.Last) << "unit " << u;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnitSpanTest,
    testing::Values(TSpanCase{"2+3", 0, {{1, 0, {1, 1}}, {3, 2, {3, 3}}}},
                    // brackets that hold nothing but the unit join its span
                    TSpanCase{"(2)+3", 0, {{1, 0, {1, 3}}, {3, 2, {5, 5}}}},
                    TSpanCase{"((-1))", 0, {{1, 0, {1, 6}}}},
                    TSpanCase{"3*(-2)", 0, {{1, 0, {1, 1}}, {3, 2, {3, 6}}}},
                    TSpanCase{"(2+3)*4", 0, {{1, 0, {2, 2}}, {3, 2, {4, 4}}, {6, 5, {7, 7}}}},
                    TSpanCase{"-0x1F*10", 0, {{1, 0, {1, 5}}, {3, 2, {7, 8}}}},
                    // the operand brackets of a negation belong to the negation only
                    TSpanCase{"2*(-(-7))", 0, {{1, 0, {1, 1}}, {3, 2, {6, 7}}, {4, 2, {3, 9}}}},
                    TSpanCase{"-(5)", 0, {{1, 0, {3, 3}}, {2, 0, {1, 4}}}},
                    TSpanCase{"ABS(-3)+1", 0, {{1, 0, {5, 6}}, {2, 0, {1, 7}}, {4, 3, {9, 9}}}},
                    TSpanCase{"(-ABS(3))", 0, {{1, 0, {7, 7}}, {2, 0, {3, 8}}}},
                    TSpanCase{"ABS(ABS(1))", 0, {{1, 0, {9, 9}}, {2, 0, {5, 10}}}},
                    TSpanCase{"(abs(2))*3", 0, {{1, 0, {6, 6}}, {2, 0, {1, 8}}, {4, 3, {10, 10}}}},
                    // a negation or absolute value of anything but one push is no unit
                    TSpanCase{"-(2+3)", 0, {{1, 0, {3, 3}}, {3, 2, {5, 5}}}},
                    TSpanCase{"-x", 0, {}}, TSpanCase{"abs(x*2)", 0, {{2, 1, {7, 7}}}},
                    // the "-" follows the push of 5 but negates the unknown name
                    TSpanCase{"5*-foo", 4, {{1, 0, {1, 1}}}}));

}  // namespace
}  // namespace kalvora
