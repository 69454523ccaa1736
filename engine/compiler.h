// The one-pass recursive-descent term compiler.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "code.h"

namespace kalvora {

// Entry k - 1 is the text of error kind k (1 to 8).
extern const std::array<const char*, 8> ErrorTexts;

// Compiles term into code (at most capacity bytes of it are written) and appends one
// listing entry per emitted item to Listing. Returns the error kind, 0 for none; ErrorPos
// is the position of the first error. Never throws on any input and does not recurse,
// so nesting depth is limited only by memory.
int32_t Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
                std::span<uint8_t> code, int32_t capacity, int32_t& ErrorPos, int32_t& CodeLength,
                std::string& ListingText, TListing& Listing);

// The same on the engine variables, with capacity 1024.
int32_t Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
                TEngineVars& vars);

}  // namespace kalvora
