// The terms the benchmarks measure, shared by the engine, step and window benchmarks.
#pragma once

#include <string>
#include <vector>

namespace kalvora::bench {

struct TBenchTerm {
  std::string Label;  // short name for the table
  std::string Text;
};

inline std::string Repeat(const std::string& piece, int count) {
  std::string text;
  text.reserve(piece.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    text += piece;
  return text;
}

// n ones joined by "+": 170 of them compile into exactly 1020 bytes.
inline std::string SumOfOnes(int n) {
  std::string text = "1";
  return text.append(Repeat("+1", n - 1));
}

// n factors x: 512 of them fill the 1024-byte code area exactly.
inline std::string ProductOfX(int n) {
  std::string text = "x";
  return text.append(Repeat("*x", n - 1));
}

// x+(x+(...(x+x)...)) with n occurrences of x: 512 of them are 1024 bytes of code and the
// deepest stack the machine ever needs.
inline std::string RightNestedSum(int n) {
  return Repeat("x+(", n - 1).append("x").append(Repeat(")", n - 1));
}

// 1+2 inside depth brackets.
inline std::string DeepBrackets(int depth) {
  return Repeat("(", depth).append("1+2").append(Repeat(")", depth));
}

// A paste of the most a classic edit field takes: piece repeated and cut at 32767 bytes.
inline constexpr size_t kTermFieldLimit = 32767;
inline std::string Paste(const std::string& piece, size_t bytes = kTermFieldLimit) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes)
    text += piece;
  text.resize(bytes);
  return text;
}

// Typical school terms, written so that muparser reads them as well.
inline std::vector<TBenchTerm> TypicalTerms() {
  return {
      {"2*3+4*5", "2*3+4*5"},
      {"(2+3)*4", "(2+3)*4"},
      {"12/5", "12/5"},
      {"7-10", "7-10"},
      {"3*(4-6)", "3*(4-6)"},
      {"2*3*12-1+(2-1)", "2*3*12-1+(2-1)"},
      {"-7/2", "-7/2"},
      {"1+2*3-4/2", "1+2*3-4/2"},
      {"(17-5)*(3+4)-20/4", "(17-5)*(3+4)-20/4"},
      {"100/(2+3)/4", "100/(2+3)/4"},
      {"x*2+y*3", "x*2+y*3"},
      {"abs(-3)*(x+12)", "abs(-3)*(x+12)"},
  };
}

// Terms at the code limit and deep brackets.
inline std::vector<TBenchTerm> LargeTerms() {
  return {
      {"sum of 170 ones", SumOfOnes(170)},
      {"product of 512 x", ProductOfX(512)},
      {"x+(x+(...)), 512 x", RightNestedSum(512)},
      {"1+2 in 300 brackets", DeepBrackets(300)},
  };
}

// The step's worst legal terms and the pastes of the term field's limit.
inline std::vector<TBenchTerm> StepTerms() {
  return {
      {"2*3+4*5", "2*3+4*5"},
      {"2*3*12-1+(2-1)", "2*3*12-1+(2-1)"},
      {"(17-5)*(3+4)-20/4", "(17-5)*(3+4)-20/4"},
      {"sum of 170 ones", SumOfOnes(170)},
      {"product of 512 x", ProductOfX(512)},
      {"paste 1*1+1*1+... (32767 B)", Paste("1*1+")},
      {"paste 9/7+9/7+... (32767 B)", Paste("9/7+")},
  };
}

// A paste of 1,000,000 bytes, the least the term field must take: 1*1+1*1+..., its last
// product made 1*11 so that the term is complete.
inline std::string MillionBytePaste() {
  return Paste("1*1+", 999999).append("1");
}

inline std::vector<TBenchTerm> Pastes() {
  return {
      {"paste 1*1+1*1+... (32767 B)", Paste("1*1+")},
      {"paste 9/7+9/7+... (32767 B)", Paste("9/7+")},
  };
}

}  // namespace kalvora::bench
