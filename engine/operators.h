// The four two-operand operators of a term, in one table: the symbol, the opcode it
// compiles to, how strongly it binds and which way a chain of equals groups. The compiler's
// grammar, the check's reading of a line and the task generator's printer all take their
// precedence from here.
#pragma once

#include <array>
#include <cstdint>

#include "engine/code.h"

namespace kalvora {

struct TOperator {
  char Symbol;
  uint8_t Opcode;
  int Rank;              // binds tighter than every operator of a lower rank
  bool LeftAssociative;  // a-b-c is (a-b)-c
};

inline constexpr int kSumRank = 1;      // "+" and "-"
inline constexpr int kProductRank = 2;  // "*" and "/": "Punkt vor Strich"

inline constexpr std::array<TOperator, 4> kOperators = {{
    {'+', opAdd, kSumRank, true},
    {'-', opSub, kSumRank, true},
    {'*', opMul, kProductRank, true},
    {'/', opDiv, kProductRank, true},
}};

// The operator written c, or nullptr.
inline constexpr const TOperator* OperatorOf(char c) {
  for (const TOperator& op : kOperators) {
    if (op.Symbol == c) return &op;
  }
  return nullptr;
}

// The operator that compiles to opcode, or nullptr (a unary operation or no operation).
inline constexpr const TOperator* OperatorOfCode(uint8_t opcode) {
  for (const TOperator& op : kOperators) {
    if (op.Opcode == opcode) return &op;
  }
  return nullptr;
}

// Whether an operand written right of an operator of rank parentRank must be bracketed when
// it is itself an operation of rank childRank, and likewise on the left.
inline constexpr bool NeedsBracketsRight(int childRank, const TOperator& parent) {
  return childRank < parent.Rank || (childRank == parent.Rank && parent.LeftAssociative);
}
inline constexpr bool NeedsBracketsLeft(int childRank, const TOperator& parent) {
  return childRank < parent.Rank || (childRank == parent.Rank && !parent.LeftAssociative);
}

}  // namespace kalvora
