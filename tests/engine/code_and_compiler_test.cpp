// The compiler: listing, error kind and position, code bytes, the capacity of the code
// area, and the unit spans recorded for the calculation step.
#include <algorithm>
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
using Texts = std::vector<std::string>;
using enum TCompileError;

// Every text gets its own CR LF, the last one too, so {"Push", "2", "Stop"} becomes
// "Push\r\n2\r\nStop\r\n". An empty list gives an empty string.
std::string JoinedWithCrLf(const Texts& texts) {
  std::string joined;
  for (const std::string& t : texts)
    joined += t + "\r\n";
  return joined;
}

// Bytes one listing entry occupies in the code area.
int32_t ItemSize(const TListingEntry& entry) {
  // A push is listed as two entries, its name and its constant. The name counts its single opcode
  // byte here and the constant its four value bytes, so "Push", "2" comes to 5 bytes.
  return entry.IsConst ? 4 : 1;
}

// A name's index is its opcode, so the order matters as much as the texts. "-" stands at index 4
// for subtraction and again at index 8 for negation, which is why a listing text alone cannot tell
// the two apart.
TEST(OpNamesTest, TenNamesInOpcodeOrder) {
  const Texts expected = {"LoadVar1", "LoadVar2", "Push", "+", "-", "*", "/", "Abs", "-", "Stop"};
  // The sizes must agree before the loop, which indexes both lists by the same counter.
  ASSERT_EQ(OpNames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(OpNames[i], expected[i]);
}

// The kinds are compared by content as C strings, so a changed character in a German message fails
// here.
TEST(ErrorTextsTest, EightTextsByKind) {
  EXPECT_STREQ(ErrorText(CodeFull), "Speicherplatz im Codefeld reicht nicht");
  EXPECT_STREQ(ErrorText(OperatorExpected), "Operator erwartet");
  EXPECT_STREQ(ErrorText(OpenBracketExpected), "\"(\" erwartet");
  EXPECT_STREQ(ErrorText(UnknownFunction), "Unbekannte Funktion");
  EXPECT_STREQ(ErrorText(CloseBracketExpected), "\")\" erwartet");
  EXPECT_STREQ(ErrorText(OperandExpected), "Konstante, Variable oder Funktion erwartet");
  EXPECT_STREQ(ErrorText(BadConstant), "Fehler in Konstante");
  EXPECT_STREQ(ErrorText(BracketError), "Klammer-Fehler");
}

// ErrorPos counts characters from 1 and is 0 when the term compiles. Listing is filled in for
// faulty terms as well, because the compiler lists what it had produced up to the error and still
// ends with "Stop".
struct TCompileCase {
  std::string Term;
  TCompileError Kind;
  int32_t ErrorPos;
  Texts Listing;
};

// GoogleTest finds this overload through the namespace of the argument type, so it has to stay
// beside the struct. It prints the term through Shown when a case fails.
void PrintTo(const TCompileCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class CompileTableTest : public testing::TestWithParam<TCompileCase> {};

// Each row is checked three ways: the error, the listing as entries and as joined text, and the
// code length worked out again from the listing.
TEST_P(CompileTableTest, KindPositionAndListing) {
  const TCompileCase& c = GetParam();
  const TCompileResult r = CompileTerm(c.Term);
  EXPECT_EQ(r.ErrorKind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(test::Texts(r.Listing), c.Listing);
  EXPECT_EQ(r.ListingText, JoinedWithCrLf(c.Listing));
  // The length is added up from the entries rather than written into the table. "2+3*4-5" lists 12
  // entries, 4 of them constants, so 8 * 1 + 4 * 4 = 24 bytes.
  int32_t length = 0;
  for (const TListingEntry& entry : r.Listing.Entries)
    length += ItemSize(entry);
  EXPECT_EQ(r.CodeLength, length);
}

// A minus directly before a number becomes part of the constant: "-2*3" pushes -2, and in "5--3"
// the first minus subtracts while the second belongs to -3. An error at the end of the term is
// placed one past it, as 3 for "2+". Constants out of range are listed wrapped to 32 bits:
// "2147483648" lists -2147483648. Of "0x123456789" eight hex digits are taken, 305419896, and the
// ninth, character 11, is where an operator was expected. The last two rows pin the longest
// constant: 255 characters are read whole, while the 256th is left over.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileTableTest,
    testing::Values(
        TCompileCase{"2+3*4-5",
                     None,
                     0,
                     {"Push", "2", "Push", "3", "Push", "4", "*", "+", "Push", "5", "-", "Stop"}},
        TCompileCase{"8-4-2", None, 0, {"Push", "8", "Push", "4", "-", "Push", "2", "-", "Stop"}},
        TCompileCase{"8/4/2", None, 0, {"Push", "8", "Push", "4", "/", "Push", "2", "/", "Stop"}},
        TCompileCase{"(((1)))", None, 0, {"Push", "1", "Stop"}},
        TCompileCase{"x", None, 0, {"LoadVar1", "Stop"}},
        TCompileCase{"X*Y", None, 0, {"LoadVar1", "LoadVar2", "*", "Stop"}},
        TCompileCase{"-x*2", None, 0, {"LoadVar1", "-", "Push", "2", "*", "Stop"}},
        TCompileCase{"-2*3", None, 0, {"Push", "-2", "Push", "3", "*", "Stop"}},
        TCompileCase{"5--3", None, 0, {"Push", "5", "Push", "-3", "-", "Stop"}},
        TCompileCase{"ABS(-3)", None, 0, {"Push", "-3", "Abs", "Stop"}},
        TCompileCase{"abs(x)", None, 0, {"LoadVar1", "Abs", "Stop"}},
        TCompileCase{"-ABS(3)", None, 0, {"Push", "3", "Abs", "-", "Stop"}},
        TCompileCase{"-(2+3)", None, 0, {"Push", "2", "Push", "3", "+", "-", "Stop"}},
        TCompileCase{"2*-(-7)", None, 0, {"Push", "2", "Push", "-7", "-", "*", "Stop"}},
        TCompileCase{"0x1F", None, 0, {"Push", "31", "Stop"}},
        TCompileCase{"0xFFFFFFFF", None, 0, {"Push", "-1", "Stop"}},
        TCompileCase{"-0x10", None, 0, {"Push", "-16", "Stop"}},
        TCompileCase{"-2147483648", None, 0, {"Push", "-2147483648", "Stop"}},
        TCompileCase{"1/0", None, 0, {"Push", "1", "Push", "0", "/", "Stop"}},
        TCompileCase{"", OperandExpected, 1, {"Stop"}},
        TCompileCase{"2+", OperandExpected, 3, {"Push", "2", "+", "Stop"}},
        TCompileCase{"()", OperandExpected, 2, {"Stop"}},
        TCompileCase{"2*)", OperandExpected, 3, {"Push", "2", "*", "Stop"}},
        TCompileCase{"(2", CloseBracketExpected, 3, {"Push", "2", "Stop"}},
        TCompileCase{"(2(", CloseBracketExpected, 3, {"Push", "2", "Stop"}},
        TCompileCase{"(2+3", CloseBracketExpected, 5, {"Push", "2", "Push", "3", "+", "Stop"}},
        TCompileCase{"2)", BracketError, 2, {"Push", "2", "Stop"}},
        TCompileCase{"2)3", BracketError, 2, {"Push", "2", "Stop"}},
        TCompileCase{"(2))", BracketError, 4, {"Push", "2", "Stop"}},
        TCompileCase{"2 3", OperatorExpected, 2, {"Push", "2", "Stop"}},
        TCompileCase{" 2", OperatorExpected, 1, {"Stop"}},
        TCompileCase{"2(", OperatorExpected, 2, {"Push", "2", "Stop"}},
        TCompileCase{"x(", OperatorExpected, 2, {"LoadVar1", "Stop"}},
        TCompileCase{"2x", OperatorExpected, 2, {"Push", "2", "Stop"}},
        TCompileCase{"ABS5", OpenBracketExpected, 4, {"Push", "5", "Abs", "Stop"}},
        TCompileCase{"ABS", OperandExpected, 4, {"Abs", "Stop"}},
        TCompileCase{"ABSX", UnknownFunction, 5, {"Stop"}},
        TCompileCase{"SIN(1)", OperatorExpected, 4, {"Stop"}},
        TCompileCase{"+5", UnknownFunction, 1, {"Push", "5", "+", "Stop"}},
        TCompileCase{"2**3", UnknownFunction, 3, {"Push", "2", "*", "Push", "3", "*", "Stop"}},
        TCompileCase{"-", UnknownFunction, 2, {"-", "Stop"}},
        TCompileCase{"--5", UnknownFunction, 2, {"-", "Push", "5", "-", "Stop"}},
        TCompileCase{"5*-foo", UnknownFunction, 7, {"Push", "5", "-", "*", "Stop"}},
        TCompileCase{"$1F", OperatorExpected, 1, {"Stop"}},
        TCompileCase{"2\xC3\xA4", OperatorExpected, 2, {"Push", "2", "Stop"}},
        TCompileCase{"0x", BadConstant, 1, {"Push", "0", "Stop"}},
        TCompileCase{"99999999999", OperatorExpected, 10, {"Push", "999999999", "Stop"}},
        TCompileCase{"2147483648", BadConstant, 1, {"Push", "-2147483648", "Stop"}},
        TCompileCase{
            "0-2147483648", BadConstant, 3, {"Push", "0", "Push", "-2147483648", "-", "Stop"}},
        TCompileCase{"-2147483649", BadConstant, 2, {"Push", "2147483647", "Stop"}},
        TCompileCase{"21474836490", OperatorExpected, 1, {"Push", "-2147483647", "Stop"}},
        TCompileCase{"0x123456789", OperatorExpected, 11, {"Push", "305419896", "Stop"}},
        TCompileCase{std::string(254, '0') + "7", None, 0, {"Push", "7", "Stop"}},
        TCompileCase{std::string(255, '0') + "7", OperatorExpected, 256, {"Push", "0", "Stop"}}));

// The two names are handed to the compiler with the term, so the same word can be a variable, a
// function or an error depending on the row.
struct TNamesCase {
  std::string Var1;
  std::string Var2;
  std::string Term;
  TCompileError Kind;
  int32_t ErrorPos;
  Texts Listing;
};

void PrintTo(const TNamesCase& c, std::ostream* os) {
  *os << test::Shown(c.Term) << " with " << test::Shown(c.Var1) << ", " << test::Shown(c.Var2);
}

class VariableNamesTest : public testing::TestWithParam<TNamesCase> {};

// The names are passed explicitly here, where the table above relies on the defaults of
// CompileTerm. Code bytes and the joined text are left to the other tests.
TEST_P(VariableNamesTest, NamesDecideWhatAWordIs) {
  const TNamesCase& c = GetParam();
  const TCompileResult r = CompileTerm(c.Term, c.Var1, c.Var2);
  EXPECT_EQ(r.ErrorKind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(test::Texts(r.Listing), c.Listing);
}

// Names match without regard to case, as "rate" does for "Rate". With "Abs" as variable 2,
// "ABS(1)" loads that variable, and the bracket at character 4 then stands where an operator
// belongs. For "x1" only the "x" is read as a word, which does not equal the name "x1", so the
// error falls on the digit at character 2. The row "+5" with an empty name compiles, though with
// the default names it is an unknown function at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VariableNamesTest,
    testing::Values(
        // variable 1 is tried first
        TNamesCase{"x", "x", "x", None, 0, {"LoadVar1", "Stop"}},
        // a variable hides the function
        TNamesCase{"abs", "y", "abs", None, 0, {"LoadVar1", "Stop"}},
        TNamesCase{"x", "Abs", "ABS(1)", OperatorExpected, 4, {"LoadVar2", "Stop"}},
        // an empty name matches the empty name before an operator
        TNamesCase{"", "y", "+5", None, 0, {"LoadVar1", "Push", "5", "+", "Stop"}},
        // a name that holds a digit never matches
        TNamesCase{"x1", "y", "x1", OperatorExpected, 2, {"Stop"}},
        // only "a" to "z" are letters of a name; other bytes are never upper-cased into one
        TNamesCase{"\xE4", "y", "\xE4", OperatorExpected, 1, {"Stop"}},
        TNamesCase{"Rate", "Zins", "rate*ZINS", None, 0, {"LoadVar1", "LoadVar2", "*", "Stop"}}));

// The cast keeps the low eight bits only, so an expected value above 255 would wrap without a
// warning: 256 would become 0.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values)
    bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// Code holds the whole expected program including the closing stop byte, and its size is also the
// expected CodeLength.
struct TBytesCase {
  std::string Term;
  std::vector<uint8_t> Code;
};

void PrintTo(const TBytesCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class CodeBytesTest : public testing::TestWithParam<TBytesCase> {};

// The code must match byte for byte, and the rest of the buffer must still hold the fill value, so
// a stray write behind the stop byte shows up.
TEST_P(CodeBytesTest, BytesAndNothingAfterThem) {
  const TBytesCase& c = GetParam();
  const TCompileResult r = CompileTerm(c.Term);
  ASSERT_EQ(r.ErrorKind, None);
  // This check stops the test on a wrong length, which keeps the range below from being built with
  // one.
  ASSERT_EQ(r.CodeLength, static_cast<int32_t>(c.Code.size()));
  EXPECT_EQ(std::vector<uint8_t>(r.CodeBuffer.begin(), r.CodeBuffer.begin() + r.CodeLength),
            c.Code);
  for (size_t i = c.Code.size(); i < r.CodeBuffer.size(); ++i)
    ASSERT_EQ(r.CodeBuffer[i], kUntouched) << i;
}

// A push is opcode 2 followed by its constant in four bytes, lowest byte first, in two's
// complement: -3 is FD FF FF FF. Operators follow their operands, so "2+3*4-5" has 5 for "*"
// before 3 for "+". "-x" ends with 8, the negation, before the stop 9, where "5-x" has 4, the
// subtraction.
INSTANTIATE_TEST_SUITE_P(Table, CodeBytesTest,
                         testing::Values(TBytesCase{"2+3*4-5",
                                                    Bytes({2, 2, 0, 0, 0, 2, 3, 0, 0, 0, 2, 4,
                                                           0, 0, 0, 5, 3, 2, 5, 0, 0, 0, 4, 9})},
                                         TBytesCase{"-3", Bytes({2, 0xFD, 0xFF, 0xFF, 0xFF, 9})},
                                         TBytesCase{"-x", Bytes({0, 8, 9})},
                                         TBytesCase{"5-x", Bytes({2, 5, 0, 0, 0, 0, 4, 9})},
                                         TBytesCase{"-2147483648", Bytes({2, 0, 0, 0, 0x80, 9})},
                                         TBytesCase{"y/abs(x)", Bytes({1, 0, 7, 6, 9})}));

// The three minus signs of "-x--0x10" mean three things: negate x, subtract, and the sign of the
// constant -16. The first two share the text "-", so only Op separates them.
TEST(ListingEntryTest, EntriesKnowTheirInstructionOrConstant) {
  const TCompileResult r = CompileTerm("-x--0x10");
  // A different listing ends the test here, since the checks below index six entries directly.
  ASSERT_EQ(test::Texts(r.Listing), (Texts{"LoadVar1", "-", "Push", "-16", "-", "Stop"}));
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

// Compile replaces the error, the code length and ListingText but adds to Listing. The 4 entries
// of "1+" therefore stay in front of the 3 of "2". A caller that reuses a result has to clear the
// listing itself if it wants the new term alone.
TEST(ListingEntryTest, ListingIsAppendedToAndTheRestIsReset) {
  TCompileResult r = CompileTerm("1+");
  ASSERT_EQ(r.ErrorKind, OperandExpected);
  Compile("2", "x", "y", r);
  EXPECT_EQ(r.ErrorKind, None);
  EXPECT_EQ(r.ErrorPos, 0);
  EXPECT_EQ(r.CodeLength, 6);
  EXPECT_EQ(r.ListingText, "Push\r\n2\r\nStop\r\n");
  EXPECT_EQ(test::Texts(r.Listing), (Texts{"Push", "1", "+", "Stop", "Push", "2", "Stop"}));
}

// 170 ones need 170 * 5 bytes for the pushes, 169 for the additions and 1 for the stop, 1020 in
// all, listed as 340 + 169 + 1 = 510 entries. Another "+1" adds 6 bytes and no longer fits.
TEST(EngineVarsTest, OverloadUsesTheVariablesAndFullCapacity) {
  TEngineVars vars;
  std::fill(vars.CodeBuffer.begin(), vars.CodeBuffer.end(), kUntouched);
  const std::string sum = "1" + [] {
    std::string s;
    for (int i = 1; i < 170; ++i)
      s += "+1";
    return s;
  }();
  Compile(sum, "x", "y", vars);
  EXPECT_EQ(vars.ErrorKind, None);
  EXPECT_EQ(vars.CodeLength, 1020);
  EXPECT_EQ(vars.CodeBuffer[1019], opStop);
  EXPECT_EQ(vars.Listing.Count(), 510);
  // The listing is emptied by hand because Compile would append the second term to the first.
  vars.Listing.Clear();
  // The code length still counts what was refused, 1026 bytes. The error stays at character 341,
  // the start of the last constant, although the addition and the stop behind it do not fit
  // either.
  Compile(sum + "+1", "x", "y", vars);
  EXPECT_EQ(vars.ErrorKind, CodeFull);
  EXPECT_EQ(vars.ErrorPos, 341);
  EXPECT_EQ(vars.CodeLength, 1026);
}

// The text holds first once and next count - 1 times: Repeated("x", "*x", 3) is "x*x*x". A count
// of 1 or less gives first alone.
std::string Repeated(const std::string& first, const std::string& next, int count) {
  std::string text = first;
  for (int i = 1; i < count; ++i)
    text += next;
  return text;
}

struct TCapacityCase {
  // This is also the suffix of the generated test name, so it must be unique in the table and
  // consist of letters, digits or underscores.
  std::string Name;
  std::string Term;
  int32_t Capacity;
  TCompileError Kind;
  int32_t ErrorPos;
  // This is the length the whole program would need, which exceeds Capacity when something was
  // refused.
  int32_t CodeLength;
  int32_t ListingCount;
  int32_t LastStoredByte;  // index of the last byte written, -1 for none
  // With LastStoredByte at -1 this value is not looked at.
  uint8_t LastStoredValue;
};

// The name is printed instead of the term, which runs to 1025 characters in the longest product.
void PrintTo(const TCapacityCase& c, std::ostream* os) {
  *os << c.Name;
}

class CapacityTest : public testing::TestWithParam<TCapacityCase> {};

// Guard bytes past the capacity, and every byte after the last stored item, stay untouched.
TEST_P(CapacityTest, StoresOnlyWhatFitsAndStillListsEverything) {
  const TCapacityCase& c = GetParam();
  const TCompileResult r = CompileTerm(c.Term, "x", "y", c.Capacity, 64);
  EXPECT_EQ(r.ErrorKind, c.Kind);
  EXPECT_EQ(r.ErrorPos, c.ErrorPos);
  EXPECT_EQ(r.CodeLength, c.CodeLength);
  EXPECT_EQ(r.Listing.Count(), c.ListingCount);
  // The stop is listed even when its byte was refused.
  EXPECT_EQ(r.Listing.Entries.back().Text, "Stop");
  // -1 must not reach the cast, which would turn it into a huge index.
  if (c.LastStoredByte >= 0) {
    EXPECT_EQ(r.CodeBuffer[static_cast<size_t>(c.LastStoredByte)], c.LastStoredValue);
  }
  // The 1 is added before the cast, so -1 gives 0 and a case that stores nothing has its entire
  // buffer checked.
  for (size_t i = static_cast<size_t>(c.LastStoredByte + 1); i < r.CodeBuffer.size(); ++i) {
    // The first changed byte ends the test, which spares a failure message for each byte after it.
    ASSERT_EQ(r.CodeBuffer[i], kUntouched) << "byte " << i;
  }
}

// A one-byte instruction may take the last free byte, but a constant may not end on it. 512 loads,
// 511 multiplications and the stop fill all 1024 bytes. "1" in 5 bytes would put its constant at 1
// to 4, so only the push at 0 is stored. In Product513X the last load lands at 1023 and the
// multiplication at 1024 is refused. The compiler has by then read all 1025 characters, hence
// position 1026.
INSTANTIATE_TEST_SUITE_P(
    Table, CapacityTest,
    testing::Values(TCapacityCase{"Sum170Ones", Repeated("1", "+1", 170), 1024, None, 0, 1020, 510,
                                  1019, opStop},
                    // the constant at 1020 would fill the last four bytes exactly and is refused
                    TCapacityCase{"Sum171Ones", Repeated("1", "+1", 171), 1024, CodeFull, 341, 1026,
                                  513, 1019, opPush},
                    TCapacityCase{"Product512X", Repeated("x", "*x", 512), 1024, None, 0, 1024,
                                  1024, 1023, opStop},
                    TCapacityCase{"Product513X", Repeated("x", "*x", 513), 1024, CodeFull, 1026,
                                  1026, 1026, 1023, opLoadVar1},
                    TCapacityCase{"PushInSix", "1", 6, None, 0, 6, 3, 5, opStop},
                    TCapacityCase{"ConstantNeedsRoomAfterIt", "1", 5, CodeFull, 1, 6, 3, 0, opPush},
                    TCapacityCase{"ZeroCapacity", "x", 0, CodeFull, 2, 2, 2, -1, 0},
                    // the missing ")" is found later, but the refused stop records its kind last
                    TCapacityCase{"RefusedStopHasTheLastWord", "(x*x", 2, CodeFull, 5, 4, 4, 1,
                                  opLoadVar1}),
    [](const testing::TestParamInfo<TCapacityCase>& info) { return info.param.Name; });

// A unit's last entry carries the index of its first entry and the term text it came from.
struct TUnit {
  int32_t Entry;
  int32_t First;
  // Both ends are character positions counted from 1, and the last character is included: {3, 3}
  // is the "3" of "2+3".
  TSpan Span;
};

struct TSpanCase {
  std::string Term;
  TCompileError Kind;
  std::vector<TUnit> Units;  // every entry not named here closes no unit
};

void PrintTo(const TSpanCase& c, std::ostream* os) {
  *os << test::Shown(c.Term);
}

class UnitSpanTest : public testing::TestWithParam<TSpanCase> {};

// The units are gathered from the listing in order and compared with the table, so an extra unit
// fails as surely as a missing one.
TEST_P(UnitSpanTest, UnitsAndTheirSpans) {
  const TSpanCase& c = GetParam();
  const TCompileResult r = CompileTerm(c.Term);
  ASSERT_EQ(r.ErrorKind, c.Kind);
  std::vector<TUnit> actual;
  for (int32_t i = 0; i < r.Listing.Count(); ++i) {
    const TListingEntry& e = r.Listing[i];
    // -1 marks an entry that closes no unit. 0 could not serve, being the index of the first
    // entry.
    if (e.UnitFirst != -1) {
      actual.push_back({i, e.UnitFirst, e.UnitSpan});
    } else {
      EXPECT_EQ(e.UnitSpan, TSpan{}) << "entry " << i << " closes no unit";
    }
  }
  // Unequal counts end the test before the loop indexes both lists.
  ASSERT_EQ(actual.size(), c.Units.size());
  for (size_t u = 0; u < actual.size(); ++u) {
    EXPECT_EQ(actual[u].Entry, c.Units[u].Entry) << "unit " << u;
    EXPECT_EQ(actual[u].First, c.Units[u].First) << "unit " << u;
    EXPECT_EQ(actual[u].Span.First, c.Units[u].Span.First) << "unit " << u;
    EXPECT_EQ(actual[u].Span.Last, c.Units[u].Span.Last) << "unit " << u;
  }
}

// A pushed constant is a unit from its "Push" entry to its value entry; loaded variables and
// binary operators close none. In "2*(-(-7))" the constant keeps characters 6 to 7, because the
// brackets at 5 and 8 are the operand brackets of the negation. The negation closes at entry 4,
// starts at entry 2 and takes in the outer brackets, 3 to 9. In "ABS(ABS(1))" the inner call is a
// unit, 5 to 10, while the outer one is not, since its operand is more than a push.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitSpanTest,
    testing::Values(TSpanCase{"2+3", None, {{1, 0, {1, 1}}, {3, 2, {3, 3}}}},
                    // brackets that hold nothing but the unit join its span
                    TSpanCase{"(2)+3", None, {{1, 0, {1, 3}}, {3, 2, {5, 5}}}},
                    TSpanCase{"((-1))", None, {{1, 0, {1, 6}}}},
                    TSpanCase{"3*(-2)", None, {{1, 0, {1, 1}}, {3, 2, {3, 6}}}},
                    TSpanCase{"(2+3)*4", None, {{1, 0, {2, 2}}, {3, 2, {4, 4}}, {6, 5, {7, 7}}}},
                    TSpanCase{"-0x1F*10", None, {{1, 0, {1, 5}}, {3, 2, {7, 8}}}},
                    // the operand brackets of a negation belong to the negation only
                    TSpanCase{"2*(-(-7))", None, {{1, 0, {1, 1}}, {3, 2, {6, 7}}, {4, 2, {3, 9}}}},
                    TSpanCase{"-(5)", None, {{1, 0, {3, 3}}, {2, 0, {1, 4}}}},
                    TSpanCase{"ABS(-3)+1", None, {{1, 0, {5, 6}}, {2, 0, {1, 7}}, {4, 3, {9, 9}}}},
                    TSpanCase{"(-ABS(3))", None, {{1, 0, {7, 7}}, {2, 0, {3, 8}}}},
                    TSpanCase{"ABS(ABS(1))", None, {{1, 0, {9, 9}}, {2, 0, {5, 10}}}},
                    TSpanCase{
                        "(abs(2))*3", None, {{1, 0, {6, 6}}, {2, 0, {1, 8}}, {4, 3, {10, 10}}}},
                    // a negation or absolute value of anything but one push is no unit
                    TSpanCase{"-(2+3)", None, {{1, 0, {3, 3}}, {3, 2, {5, 5}}}},
                    TSpanCase{"-x", None, {}}, TSpanCase{"abs(x*2)", None, {{2, 1, {7, 7}}}},
                    // the "-" follows the push of 5 but negates the unknown name
                    TSpanCase{"5*-foo", UnknownFunction, {{1, 0, {1, 1}}}}));

}  // namespace
}  // namespace kalvora
