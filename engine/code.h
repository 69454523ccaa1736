// Stack code and its listing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvora {

enum TOpCode : uint8_t {
  opLoadVar1 = 0,
  opLoadVar2 = 1,
  opPush = 2,
  opAdd = 3,
  opSub = 4,
  opMul = 5,
  opDiv = 6,
  opAbs = 7,
  opNeg = 8,
  opStop = 9,
};

inline constexpr int kOpCount = 10;
extern const std::array<const char*, kOpCount> OpNames;

inline constexpr int32_t kCodeCapacity = 1024;

// A stretch of term text, first and last position counted from 1; First == 0 means none.
struct TSpan {
  int32_t First = 0;
  int32_t Last = 0;
  bool operator==(const TSpan&) const = default;
};

// One listing entry: its text, and what it stands for. A unit (a push, or a negation or
// absolute value of a single push) is recorded on its last entry: UnitSpan is the term
// text the calculation step may replace, UnitFirst the index of the unit's first entry.
// A variable's load is no unit (the step computes nothing of it); NameSpan says where its
// name stands, so that the check can quote an operation that holds it.
struct TListingEntry {
  std::string Text;
  bool IsConst = false;
  uint8_t Op = 0;          // the opcode when !IsConst
  int32_t Value = 0;       // the constant when IsConst
  int32_t UnitFirst = -1;  // -1: this entry closes no unit
  TSpan UnitSpan;
  TSpan NameSpan;  // a variable's load: its name in the term text; otherwise none
};

class TListing {
 public:
  std::vector<TListingEntry> Entries;

  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  const std::string& Text(int32_t i) const { return Entries[static_cast<size_t>(i)].Text; }
  const TListingEntry& operator[](int32_t i) const { return Entries[static_cast<size_t>(i)]; }
  void Clear() { Entries.clear(); }
};

}  // namespace kalvora
