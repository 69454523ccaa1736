// Compile and RunCode on arbitrary input. The input is a term; a first byte of 0xF0 or
// more instead selects other variable names and a smaller code area for the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/term_engine.h"
#include "fuzz_check.h"

namespace {

using namespace kalvora;

// Checks the compiler and the stack machine against a second, simpler calculation of what they
// should produce. One input is first run directly as stack code, then compiled as a term into a
// pre-filled code area. The resulting listing serves as the reference: from it come the expected
// bytes, the expected length and the expected value, which are compared with the stored code and
// with what RunCode returns. Units and ready operations are checked on the same listing. A
// mismatch aborts through FUZZ_REQUIRE, so a normal return means that every check reached has
// held.
constexpr uint8_t kFill = 0xA5;
// Extra bytes behind the capacity handed to Compile; they must still hold the fill afterwards,
// which shows a write past the end.
constexpr size_t kGuard = 16;

struct TSetting {
  const char* Var1;
  const char* Var2;
  int32_t Capacity;
};

// Only the low four bits count: the remainder by 6 picks the names, the half picks the capacity.
// For 0xF8 the nibble is 8, giving names 2 (\"abs\", \"y\") and capacity 4 (23 bytes).
TSetting Setting(uint8_t selector) {
  static constexpr const char* kNames[][2] = {{"x", "y"}, {"x", "x"},  {"abs", "y"},
                                              {"", "y"},  {"x1", "y"}, {"X", "ABS"}};
  static constexpr int32_t kCapacities[] = {0, 1, 5, 6, 23, 100, 512, 1023};
  const int nibble = selector & 0x0F;
  return {kNames[nibble % 6][0], kNames[nibble % 6][1], kCapacities[nibble / 2]};
}

// The code area as the emitters must leave it: an item is stored when it fits (a constant
// only when four more bytes remain after it), every other byte keeps its old value.
std::vector<uint8_t> ExpectedArea(const TListing& listing, int32_t capacity, size_t size,
                                  uint8_t fill, int32_t& length, bool& refused) {
  std::vector<uint8_t> area(size, fill);
  int64_t at = 0;
  refused = false;
  for (const TListingEntry& entry : listing.Entries) {
    if (entry.IsConst) {
      // A constant needs its four bytes and one more below the capacity. At offset 1 it fits a
      // capacity of 6 (5 < 6) but not one of 5.
      if (at + 4 < capacity) {
        const auto bits = static_cast<uint32_t>(entry.Value);
        // Low byte first, whatever the byte order of the host.
        for (int b = 0; b < 4; ++b)
          area[static_cast<size_t>(at + b)] = (bits >> (8 * b)) & 0xFF;
      } else {
        refused = true;
      }
      // The offset advances for a refused item too, so length is what the whole listing needs, not
      // what was stored. Once an item is refused, the offset has reached the capacity and nothing
      // later can be stored.
      at += 4;
    } else {
      if (at < capacity) {
        area[static_cast<size_t>(at)] = entry.Op;
      } else {
        refused = true;
      }
      at += 1;
    }
  }
  length = static_cast<int32_t>(at);
  return area;
}

// The value of a listing without errors, evaluated from the entries alone.
struct TOutcome {
  // Holds a value with an empty Error, or no value with the message. The defaulted comparison
  // covers both, so two failures are equal only when their messages match.
  std::optional<int32_t> Value;
  std::string Error;
  bool operator==(const TOutcome&) const = default;
};

// Walks the entries with a growing stack and no code bytes, so an error in encoding or decoding
// cannot hide in both results.
TOutcome EvaluateListing(const TListing& listing, int32_t v1, int32_t v2) {
  std::vector<int32_t> stack;
  for (const TListingEntry& entry : listing.Entries) {
    if (entry.IsConst) {
      stack.push_back(entry.Value);
      continue;
    }
    if (entry.Op == opStop) break;
    // The constant entry that follows does the pushing, so the Push itself adds nothing.
    if (entry.Op == opPush) continue;
    if (entry.Op == opLoadVar1 || entry.Op == opLoadVar2) {
      stack.push_back(entry.Op == opLoadVar1 ? v1 : v2);
      continue;
    }
    FUZZ_REQUIRE(!stack.empty());
    int32_t& top = stack.back();
    if (entry.Op == opAbs) {
      top = WrapAbs(top);
      continue;
    }
    if (entry.Op == opNeg) {
      top = WrapNeg(top);
      continue;
    }
    FUZZ_REQUIRE(stack.size() >= 2);
    // The right operand was pushed last. It is copied before pop_back, which ends the life of the
    // element that top refers to.
    const int32_t right = top;
    stack.pop_back();
    int32_t& left = stack.back();
    switch (entry.Op) {
      case opAdd:
        left = WrapAdd(left, right);
        break;
      case opSub:
        left = WrapSub(left, right);
        break;
      case opMul:
        left = WrapMul(left, right);
        break;
      case opDiv:
        if (right == 0) return {std::nullopt, kDivisionByZero};
        // The quotient 2147483648 does not fit in int32_t and the C++ division would be undefined,
        // so it has to be caught before dividing.
        if (left == std::numeric_limits<int32_t>::min() && right == -1) {
          return {std::nullopt, kIntegerOverflow};
        }
        left /= right;
        break;
      default:
        FUZZ_REQUIRE(false);
    }
  }
  // A sound term leaves exactly its result; anything else means an unbalanced listing.
  FUZZ_REQUIRE(stack.size() == 1);
  return {stack[0], ""};
}

// Turns the engine's own error into a comparable outcome. Any other exception passes through and
// ends the run as a failure.
TOutcome Run(std::span<const uint8_t> code, int32_t v1, int32_t v2) {
  try {
    return {RunCode(code, v1, v2), ""};
  } catch (const TEngineError& error) {
    return {std::nullopt, error.what()};
  }
}

// Takes off outer bracket pairs until none is left, so \"((5))\" becomes \"5\". A lone bracket
// stays, since a pair needs two characters.
std::string_view Strip(std::string_view text) {
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

bool StartsWithAbs(std::string_view text) {
  if (text.size() < 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    // Clearing bit 0x20 maps ASCII lower case to upper case, so \"abs\" and \"Abs\" both match.
    if ((text[i] & ~0x20) != "ABS"[i]) return false;
  }
  return true;
}

void CheckUnits(std::string_view term, TCompileError kind, const TListing& listing) {
  const int32_t count = listing.Count();
  const auto length = static_cast<int32_t>(term.size());
  for (int32_t i = 0; i < count; ++i) {
    const TListingEntry& entry = listing[i];
    if (entry.IsConst) FUZZ_REQUIRE(entry.UnitFirst == i - 1);  // every push is a unit
    // -1 marks an entry that closes no unit and therefore has no span to check.
    if (entry.UnitFirst == -1) continue;
    const TSpan span = entry.UnitSpan;
    FUZZ_REQUIRE(1 <= span.First && span.First <= span.Last && span.Last <= length);
    // Spans count from 1 and include both ends, hence the shift by one: First 2 and Last 4 give
    // three characters from index 1.
    const std::string_view text = Strip(term.substr(
        static_cast<size_t>(span.First - 1), static_cast<size_t>(span.Last - span.First + 1)));
    if (entry.IsConst) {
      if (kind == TCompileError::None) {
        int32_t value = 0;
        FUZZ_REQUIRE(CheckInteger(text, value) == 0 && value == entry.Value);
      }
      continue;
    }
    FUZZ_REQUIRE(entry.Op == opNeg || entry.Op == opAbs);
    // A negated or absolute constant is the run Push, constant, operator, so its unit starts two
    // entries back.
    FUZZ_REQUIRE(entry.UnitFirst == i - 2 && listing[i - 1].IsConst);
    const TSpan inner = listing[i - 1].UnitSpan;
    FUZZ_REQUIRE(span.First < inner.First && inner.Last <= span.Last);
    if (kind == TCompileError::None)
      FUZZ_REQUIRE(entry.Op == opNeg ? text.front() == '-' : StartsWithAbs(text));
  }
}

void CheckReadySearch(TCompileError kind, const TListing& listing) {
  const int32_t count = listing.Count();
  int32_t previousLast = 0;
  int32_t from = 1;
  for (int32_t passes = 0;; ++passes) {
    // Every hit moves the start forward, so more passes than entries would mean a search that
    // never ends.
    FUZZ_REQUIRE(passes <= count);
    const int32_t k = FindReadyOperation(listing, from);
    if (k == -1) break;
    FUZZ_REQUIRE(k >= from && k < count);
    const TReadyOperation op = DescribeReadyOperation(listing, k);
    const TListingEntry& entry = listing[k];
    switch (op.Kind) {
      case TReadyKind::Binary:
        FUZZ_REQUIRE(!entry.IsConst && entry.Op >= opAdd && entry.Op <= opDiv);
        FUZZ_REQUIRE(op.Op == entry.Op && HasPushedOperands(listing, k));
        // In Push, 2, Push, 3, Add the operator is entry 4, with its operands at entries 1 and 3.
        FUZZ_REQUIRE(op.Left == listing[k - 3].Value && op.Right == listing[k - 1].Value);
        FUZZ_REQUIRE(op.Span.First == listing[k - 3].UnitSpan.First &&
                     op.Span.Last == listing[k - 1].UnitSpan.Last);
        break;
      case TReadyKind::Negate:
      case TReadyKind::Absolute:
        FUZZ_REQUIRE(!entry.IsConst && entry.UnitFirst == k - 2);
        FUZZ_REQUIRE(entry.Op == (op.Kind == TReadyKind::Negate ? opNeg : opAbs));
        FUZZ_REQUIRE(op.Left == listing[k - 1].Value && op.Span == entry.UnitSpan);
        break;
      case TReadyKind::LonePush:
        FUZZ_REQUIRE(count == 3 && k == 1 && op.Left == entry.Value && op.Span == entry.UnitSpan);
        break;
    }
    // ready operations of a sound term replace separate stretches, left to right
    if (kind == TCompileError::None) FUZZ_REQUIRE(op.Span.First > previousLast);
    previousLast = op.Span.Last;
    from = k + 1;
  }
}

void CheckCompile(std::string_view term, const TSetting& setting) {
  const size_t size = static_cast<size_t>(setting.Capacity) + kGuard;
  TCompileResult result;
  result.CodeBuffer.assign(size, kFill);
  // Stale values that Compile must overwrite; a result field left untouched then fails the checks
  // below.
  result.ErrorPos = -7;
  result.CodeLength = -7;
  result.ListingText = "old text";
  Compile(term, setting.Var1, setting.Var2, result, setting.Capacity);
  const TCompileError kind = result.ErrorKind;
  const std::vector<uint8_t>& area = result.CodeBuffer;
  const int32_t errorPos = result.ErrorPos;
  const int32_t codeLength = result.CodeLength;
  const std::string& listingText = result.ListingText;
  const TListing& listing = result.Listing;

  FUZZ_REQUIRE(TCompileError::None <= kind && kind <= TCompileError::BracketError);
  FUZZ_REQUIRE((errorPos != 0) == (kind != TCompileError::None));
  // One past the last character is allowed, for an error found at the end of the term.
  FUZZ_REQUIRE(0 <= errorPos && errorPos <= static_cast<int64_t>(term.size()) + 1);

  FUZZ_REQUIRE(listing.Count() >= 1);
  const TListingEntry& last = listing.Entries.back();
  FUZZ_REQUIRE(last.Text == "Stop" && !last.IsConst && last.Op == opStop);
  std::string joined;
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& entry = listing[i];
    if (entry.IsConst) {
      FUZZ_REQUIRE(entry.Text == DecimalText(entry.Value));
      FUZZ_REQUIRE(i > 0 && !listing[i - 1].IsConst && listing[i - 1].Op == opPush);
    } else {
      FUZZ_REQUIRE(entry.Op < kOpCount && entry.Text == OpNames[entry.Op]);
      if (entry.Op == opPush) FUZZ_REQUIRE(i + 1 < listing.Count() && listing[i + 1].IsConst);
    }
    joined += entry.Text;
    joined += "\r\n";
  }
  FUZZ_REQUIRE(listingText == joined);

  int32_t expectedLength = 0;
  bool refused = false;
  const std::vector<uint8_t> expected =
      ExpectedArea(listing, setting.Capacity, size, kFill, expectedLength, refused);
  FUZZ_REQUIRE(codeLength == expectedLength);
  FUZZ_REQUIRE(area == expected);  // also: nothing written at or beyond the capacity
  if (refused) FUZZ_REQUIRE(kind != TCompileError::None);

  CheckUnits(term, kind, listing);
  CheckReadySearch(kind, listing);

  const std::span<const uint8_t> stored(area.data(), static_cast<size_t>(setting.Capacity));
  if (kind == TCompileError::None) {
    FUZZ_REQUIRE(codeLength <= setting.Capacity &&
                 area[static_cast<size_t>(codeLength - 1)] == opStop);
    const std::span<const uint8_t> code = stored.first(static_cast<size_t>(codeLength));
    // The pairs aim at the edges of division: zero divisors, a negative quotient that truncates,
    // and the lowest integer divided by -1.
    for (const auto& [v1, v2] :
         {std::pair{0, 0}, std::pair{-7, 3}, std::pair{-2147483647 - 1, -1}}) {
      FUZZ_REQUIRE(Run(code, v1, v2) == EvaluateListing(listing, v1, v2));
    }
  } else {
    // code of a failed compile is never run by the program; here it must still be safe
    (void)Run(stored, 1, 2);
  }

  // With the default settings the overload filling TEngineVars must agree with the result above;
  // its unused code bytes are expected to be zero instead of the fill.
  if (setting.Capacity == kCodeCapacity && std::string_view(setting.Var1) == "x" &&
      std::string_view(setting.Var2) == "y") {
    TEngineVars vars;
    Compile(term, "x", "y", vars);
    FUZZ_REQUIRE(vars.ErrorKind == kind);
    FUZZ_REQUIRE(vars.ErrorPos == errorPos && vars.CodeLength == codeLength);
    FUZZ_REQUIRE(vars.ListingText == listingText && vars.Listing.Count() == listing.Count());
    int32_t varsLength = 0;
    bool varsRefused = false;
    const std::vector<uint8_t> varsArea =
        ExpectedArea(listing, kCodeCapacity, kCodeCapacity, 0, varsLength, varsRefused);
    FUZZ_REQUIRE(std::equal(vars.CodeBuffer.begin(), vars.CodeBuffer.end(), varsArea.begin()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The raw bytes as stack code: a value or the engine's error, nothing outside the bytes.
  (void)Run(std::span<const uint8_t>(data, size), 1, 2);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  TSetting setting{"x", "y", kCodeCapacity};
  if (!input.empty() && static_cast<uint8_t>(input.front()) >= 0xF0) {
    setting = Setting(static_cast<uint8_t>(input.front()));
    input.remove_prefix(1);
  }
  CheckCompile(input, setting);
  return 0;
}
