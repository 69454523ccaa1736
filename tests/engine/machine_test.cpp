// The stack machine on compiled code, and on bytes the compiler never produces.
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/term_engine.h"
#include "engine_test_support.h"

namespace kalvora {
namespace {

using test::CompileTerm;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct TRunCase {
  std::string Term;
  int32_t X;
  int32_t Y;
  std::optional<int32_t> Value;  // none: the run throws Error
  std::string Error;
};

void PrintTo(const TRunCase& c, std::ostream* os) {
  *os << test::Shown(c.Term) << " with (" << c.X << ", " << c.Y << ")";
}

class RunCompiledTest : public testing::TestWithParam<TRunCase> {};

TEST_P(RunCompiledTest, ValueOrDivisionFault) {
  const TRunCase& c = GetParam();
  // ASSERT_EQ leaves the test here if the term is refused, so code from a failed compile is not
  // run. The values of x and y enter later, at RunCode.
  const TCompileResult r = CompileTerm(c.Term);
  ASSERT_EQ(r.ErrorKind, TCompileError::None);
  // exactly the code, so that a read past it is caught
  const std::vector<uint8_t> code(r.CodeBuffer.begin(), r.CodeBuffer.begin() + r.CodeLength);
  if (c.Value) {
    EXPECT_EQ(RunCode(code, c.X, c.Y), *c.Value);
  } else {
    // A try block instead of EXPECT_THROW lets the message be compared, which is what tells a
    // division by zero from an overflow. ADD_FAILURE reports a run that returns a value.
    try {
      RunCode(code, c.X, c.Y);
      ADD_FAILURE() << "no error raised";
    } catch (const TEngineError& error) {
      EXPECT_STREQ(error.what(), c.Error.c_str());
    }
  }
}

// Quotients are cut towards zero, so -7/2 is -3 and not -4. Sums and products keep their low 32
// bits: 99999*99999 is 9999800001, and taking off 2 * 4294967296 leaves 1409865409. kMin has no
// positive counterpart, so abs and negation give it back, while dividing it by -1 raises the
// overflow error.
INSTANTIATE_TEST_SUITE_P(
    Table, RunCompiledTest,
    testing::Values(
        TRunCase{"2*3+4*5", 0, 0, 26, ""}, TRunCase{"x*2*3", 5, 0, 30, ""},
        TRunCase{"x+y*2", 1, 2, 5, ""}, TRunCase{"x-y", 3, 10, -7, ""},
        TRunCase{"-7/2", 0, 0, -3, ""}, TRunCase{"7/-2", 0, 0, -3, ""},
        TRunCase{"-7/-2", 0, 0, 3, ""}, TRunCase{"(0-7)/(0-2)", 0, 0, 3, ""},
        TRunCase{"2147483647+1", 0, 0, kMin, ""}, TRunCase{"-2147483648-1", 0, 0, 2147483647, ""},
        TRunCase{"x*y", 65536, 65536, 0, ""}, TRunCase{"99999*99999", 0, 0, 1409865409, ""},
        TRunCase{"abs(x)", kMin, 0, kMin, ""}, TRunCase{"-x", kMin, 0, kMin, ""},
        TRunCase{"abs(-5)+abs(y)", 0, -2, 7, ""},
        TRunCase{"5/x", 0, 0, std::nullopt, kDivisionByZero}, TRunCase{"5/x", 2, 0, 2, ""},
        TRunCase{"x/(0-1)", kMin, 0, std::nullopt, kIntegerOverflow},
        TRunCase{"x/y", kMin, 1, kMin, ""}, TRunCase{"9", 0, 0, 9, ""}));

// Brackets on the right make each x load before the first addition, so 512 values lie on the stack
// at once. The code is 512 loads, 511 additions and one stop, 1024 bytes together; with x = 1 the
// sum is 512.
TEST(RunCodeTest, DeepestStackOfCompiledCode) {
  std::string term = "x";
  for (int i = 1; i < 512; ++i)
    term = "x+(" + term + ")";
  const TCompileResult r = CompileTerm(term);
  ASSERT_EQ(r.ErrorKind, TCompileError::None);
  ASSERT_EQ(r.CodeLength, 1024);
  EXPECT_EQ(RunCode(r.CodeBuffer, 1, 0), 512);
}

std::vector<uint8_t> Code(std::initializer_list<int> bytes) {
  std::vector<uint8_t> code;
  for (int b : bytes)
    code.push_back(static_cast<uint8_t>(b));
  return code;
}

std::vector<uint8_t> LoadsThenStop(int loads) {
  // Round brackets pick the constructor that takes a count and a value; braces would ask for a
  // list of two elements.
  std::vector<uint8_t> code(static_cast<size_t>(loads), opLoadVar1);
  code.push_back(opStop);
  return code;
}

TEST(RunCodeTest, HandMadeCodeThatIsSound) {
  // The constant follows its opcode as four bytes, lowest first, so 9, 0, 0, 0 reads as 9.
  EXPECT_EQ(RunCode(Code({opPush, 9, 0, 0, 0, opStop}), 0, 0), 9);
  // any opcode from 10 on ends the run like a stop; nothing after it is read
  EXPECT_EQ(RunCode(Code({opPush, 7, 0, 0, 0, 10, opAdd}), 0, 0), 7);
  EXPECT_EQ(RunCode(Code({opLoadVar2, 255}), 0, 4), 4);
  // the result is the bottom slot, whatever lies above it
  EXPECT_EQ(RunCode(Code({opLoadVar1, opLoadVar2, opStop}), 3, 4), 3);
  // all 1000 slots may be used
  EXPECT_EQ(RunCode(LoadsThenStop(1000), 6, 0), 6);
  std::vector<uint8_t> sum = LoadsThenStop(1000);
  // end() - 1 is the stop, so the additions land just before it. Each takes two values and leaves
  // one: 999 of them bring 1000 entries down to one, which holds 1000 * 1.
  sum.insert(sum.end() - 1, 999, opAdd);
  EXPECT_EQ(RunCode(sum, 1, 0), 1000);
}

struct TBadCode {
  // Also serves as the suffix of the test's name, so it must be unique in the table and free of
  // blanks and punctuation.
  std::string Name;
  std::vector<uint8_t> Code;
};

void PrintTo(const TBadCode& c, std::ostream* os) {
  *os << c.Name;
}

class MalformedCodeTest : public testing::TestWithParam<TBadCode> {};

// Each code vector is exactly as long as the code, so a read past it is caught by ASan.
TEST_P(MalformedCodeTest, RefusedAsEngineError) {
  const std::vector<uint8_t>& code = GetParam().Code;
  try {
    RunCode(code, 1, 2);
    ADD_FAILURE() << "no error raised";
  } catch (const TEngineError& error) {
    EXPECT_STREQ(error.what(), kInvalidCode);
  }
}

// PushThenEnd has its whole constant but no stop after it. In StackEmptiedThenStop the first
// addition turns two entries into one, so the second is an operand short. LoadsThenStop(1001)
// needs one slot more than the 1000 that may be used.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedCodeTest,
    testing::Values(TBadCode{"Empty", {}}, TBadCode{"NoStop", Code({opLoadVar1})},
                    TBadCode{"PushWithoutConstant", Code({opPush})},
                    TBadCode{"PushPastEnd", Code({opPush, 1, 0, 0})},
                    TBadCode{"PushThenEnd", Code({opPush, 1, 0, 0, 0})},
                    TBadCode{"AddOnEmptyStack", Code({opAdd, opStop})},
                    TBadCode{"DivOnOneEntry", Code({opLoadVar1, opDiv, opStop})},
                    TBadCode{"SubOnOneEntry", Code({opLoadVar1, opSub, opStop})},
                    TBadCode{"MulOnEmptyStack", Code({opMul, opStop})},
                    TBadCode{"AbsOnEmptyStack", Code({opAbs, opStop})},
                    TBadCode{"NegOnEmptyStack", Code({opNeg, opStop})},
                    TBadCode{"StopOnEmptyStack", Code({opStop})},
                    TBadCode{"HighOpcodeOnEmptyStack", Code({200})},
                    TBadCode{"StackEmptiedThenStop",
                             Code({opLoadVar1, opLoadVar2, opAdd, opAdd, opStop})},
                    TBadCode{"ThousandAndOnePushes", LoadsThenStop(1001)}),
    [](const testing::TestParamInfo<TBadCode>& info) { return info.param.Name; });

// Random code of every opcode mix: a value or the engine's error, never anything else.
TEST(RunCodeTest, RandomBytesGiveValueOrEngineError) {
  std::mt19937 random(4711);
  int refused = 0;
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39 and bytes from 0 to 11, so the draw includes empty code and the
    // opcodes from 10 on that end a run.
    std::vector<uint8_t> code(random() % 40);
    for (uint8_t& b : code)
      b = static_cast<uint8_t>(random() % 12);
    try {
      RunCode(code, static_cast<int32_t>(random()), static_cast<int32_t>(random()));
    } catch (const TEngineError&) {
      ++refused;
    }
  }
  // Shows that refusals did occur in the rounds; an empty vector, one length in 40, is already
  // enough for one.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kalvora
