// Small helpers shared by the engine tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/term_engine.h"

namespace kalvora {

// Test failures show an error kind as its number and text.
inline void PrintTo(TCompileError kind, std::ostream* os) {
  *os << static_cast<int32_t>(kind) << " \"" << ErrorText(kind) << '"';
}

}  // namespace kalvora

namespace kalvora::test {

inline std::vector<std::string> Texts(const TListing& listing) {
  std::vector<std::string> texts;
  for (const TListingEntry& entry : listing.Entries)
    texts.push_back(entry.Text);
  return texts;
}

// A term as failure messages show it: printable ASCII as it is, any other byte as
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
inline TCompileResult CompileTerm(std::string_view term, std::string_view var1 = "x",
                                  std::string_view var2 = "y", int32_t capacity = kCodeCapacity,
                                  size_t guard = 0) {
  TCompileResult result;
  result.CodeBuffer.assign(static_cast<size_t>(capacity) + guard, kUntouched);
  Compile(term, var1, var2, result, capacity);
  return result;
}

}  // namespace kalvora::test
