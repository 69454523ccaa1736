// Finding the operations of a listing that are ready to be computed.
#pragma once

#include <cstdint>

#include "code.h"

namespace kalvora {

// Smallest index >= From of a two-operand operator entry ("+", "-", "*", "/"; the "-" of a
// negation is none), or -1.
int32_t FindOperator(const TListing& Listing, int32_t From);

// True when K >= 4 and the entries K - 2 and K - 4 are both "Push".
bool HasPushedOperands(const TListing& Listing, int32_t K);

// Index of the first ready operation at or after From, or -1. Ready are: a two-operand
// operator entry directly after two pushes; the last entry of a negation or absolute-value
// unit; and the constant entry of a listing that is nothing but "Push", c, "Stop".
int32_t FindReadyOperation(const TListing& Listing, int32_t From);

enum class TReadyKind { Binary, Negate, Absolute, LonePush };

struct TReadyOperation {
  TReadyKind Kind = TReadyKind::Binary;
  uint8_t Op = 0;    // opAdd, opSub, opMul or opDiv for Binary
  int32_t Left = 0;  // the constant (the only one unless Binary)
  int32_t Right = 0;
  TSpan Span;  // term text that the operation's value replaces
};

// Describes the ready operation that FindReadyOperation returned at K.
TReadyOperation DescribeReadyOperation(const TListing& Listing, int32_t K);

}  // namespace kalvora
