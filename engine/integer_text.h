// Integer text: the conversion the compiler and the normalisation routines share,
// the decimal form of a value, and the engine's 32-bit arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

struct TScanResult {
  int32_t Value = 0;
  // 0 when the whole text is a valid integer, else the 1-based index where the scan stopped.
  int32_t Stop = 0;
};

// Blanks, one optional sign, then "$", "x", "X", "0x", "0X" and hexadecimal digits, or
// decimal digits; decimal values are range-tested, hexadecimal ones take all 32 bits.
TScanResult ScanInteger(std::string_view text);

// ScanInteger over the whole text; a stop index other than 0 throws TConversionError.
int32_t TextToInteger(std::string_view text);

// Shortest decimal form with a leading "-" for negative values.
std::string DecimalText(int32_t value);
// The same, appended to out (no temporary string).
void AppendDecimal(std::string& out, int32_t value);

// Two's-complement wrapping without signed overflow.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
inline int32_t WrapAbs(int32_t a) {
  return a < 0 ? WrapNeg(a) : a;
}

}  // namespace kalvora
