// Small helpers shared by the engine tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/term_engine.h"

namespace kalvora::test {

// Everything one compile gives, with the code area as a vector.
struct TCompiled {
  int32_t Kind = 0;
  int32_t ErrorPos = 0;
  int32_t CodeLength = 0;
  std::string ListingText;
  TListing Listing;
  std::vector<uint8_t> Code;  // the whole area, capacity bytes plus any guard bytes

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TListingEntry& entry : Listing.Entries)
      texts.push_back(entry.Text);
    return texts;
  }
};

// A term as test output and test names show it: printable ASCII as it is, any other byte as
// \xHH, long texts cut short with their length.
inline std::string Shown(std::string_view text) {
  std::string shown = "«";
  size_t count = 0;
  for (unsigned char ch : text) {
    if (count++ == 24 && text.size() > 32) {
      shown += "…(" + std::to_string(text.size()) + " bytes)";
      break;
    }
    if (ch >= 0x20 && ch < 0x7F) {
      shown += static_cast<char>(ch);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
      shown += escaped;
    }
  }
  return shown + "»";
}

inline constexpr uint8_t kUntouched = 0xA5;

// Compiles into an area of capacity + guard bytes, all preset to kUntouched, so that a test
// can see which bytes were written.
inline TCompiled CompileTerm(std::string_view term, std::string_view var1 = "x",
                             std::string_view var2 = "y", int32_t capacity = kCodeCapacity,
                             size_t guard = 0) {
  TCompiled result;
  result.Code.assign(static_cast<size_t>(capacity) + guard, kUntouched);
  result.Kind = Compile(term, var1, var2, result.Code, capacity, result.ErrorPos, result.CodeLength,
                        result.ListingText, result.Listing);
  return result;
}

}  // namespace kalvora::test
