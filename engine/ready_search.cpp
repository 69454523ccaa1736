/*
 * Searches a compiled listing for operations whose operands are already plain constants, and reads
 * out their operands and term text. FindReadyOperation yields an index, which
 * DescribeReadyOperation takes with the same, unchanged listing. Both rely on the layout in which
 * a push and its constant are two neighbouring entries.
 */
#include "engine/ready_search.h"

namespace kalvora {

namespace {

bool IsInstruction(const TListing& listing, int32_t i, uint8_t op) {
  return !listing[i].IsConst && listing[i].Op == op;
}

bool IsBinaryOperator(const TListingEntry& e) {
  return !e.IsConst && (e.Op == opAdd || e.Op == opSub || e.Op == opMul || e.Op == opDiv);
}

bool IsUnaryUnit(const TListingEntry& e) {
  return !e.IsConst && (e.Op == opNeg || e.Op == opAbs) && e.UnitFirst >= 0;
}

// "Push", c, "Stop": the whole code is one constant.
bool IsLonePush(const TListing& listing) {
  return listing.Count() == 3 && IsInstruction(listing, 0, opPush) &&
         IsInstruction(listing, 2, opStop);
}

}  // namespace

int32_t FindOperator(const TListing& Listing, int32_t From) {
  for (int32_t i = From < 0 ? 0 : From; i < Listing.Count(); ++i) {
    if (IsBinaryOperator(Listing[i])) return i;
  }
  return -1;
}

// For 3+4*5 the entries are Push 3 Push 4 Push 5 * +. The "*" at index 6 has pushes at 4 and 2 and
// is ready; the "+" at 7 finds the constant 5 at index 5 and is not.
bool HasPushedOperands(const TListing& Listing, int32_t K) {
  if (K - 4 < 0 || K >= Listing.Count()) return false;
  return IsInstruction(Listing, K - 2, opPush) && IsInstruction(Listing, K - 4, opPush);
}

int32_t FindReadyOperation(const TListing& Listing, int32_t From) {
  if (From < 0) From = 0;
  if (From > Listing.Count() - 1) return -1;
  // The general loop below would find nothing here, since a constant entry is neither a binary
  // operator nor a unary unit.
  if (IsLonePush(Listing)) return From <= 1 ? 1 : -1;
  for (int32_t i = From; i < Listing.Count(); ++i) {
    const TListingEntry& e = Listing[i];
    if ((IsBinaryOperator(e) && HasPushedOperands(Listing, i)) || IsUnaryUnit(e)) return i;
  }
  return -1;
}

// K must be an index that the search returned, not -1: the entries before it are read without a
// bounds check.
TReadyOperation DescribeReadyOperation(const TListing& Listing, int32_t K) {
  TReadyOperation op;
  const TListingEntry& e = Listing[K];
  if (e.IsConst) {
    op.Kind = TReadyKind::LonePush;
    op.Left = e.Value;
    op.Span = e.UnitSpan;
  } else if (e.Op == opNeg || e.Op == opAbs) {
    op.Kind = e.Op == opNeg ? TReadyKind::Negate : TReadyKind::Absolute;
    op.Left = Listing[K - 1].Value;
    op.Span = e.UnitSpan;
  } else {
    op.Kind = TReadyKind::Binary;
    op.Op = e.Op;
    op.Left = Listing[K - 3].Value;
    op.Right = Listing[K - 1].Value;
    // The replaced text runs from the start of the left operand's unit to the end of the right
    // one's.
    op.Span = {Listing[K - 3].UnitSpan.First, Listing[K - 1].UnitSpan.Last};
  }
  return op;
}

}  // namespace kalvora
