/*
 * Turns text into a 32-bit integer and a value back into decimal text. ScanInteger does the
 * reading and reports a stop index instead of throwing; TextToInteger turns a nonzero stop into an
 * exception. DecimalText goes through AppendDecimal, so both write the same digits.
 */
#include "engine/integer_text.h"

#include <charconv>
#include <cstdint>

#include "engine/char_class.h"
#include "engine/engine_error.h"

namespace kalvora {

namespace {

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counting from 1 leaves 0 free to mean that the whole text was read.
int32_t Index(size_t i) {
  return static_cast<int32_t>(i + 1);
}

}  // namespace

TScanResult ScanInteger(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= n) return {0, Index(n)};

  bool hex = false;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex = true;
    ++i;
  } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (hex && i >= n) return {0, Index(n) + 1};

  // The accumulated value stays below 2^32 because of the digit limits below.
  uint32_t value = 0;
  // Tested before multiplying, this keeps the next step within 32 bits: 268435455 * 16 + 15 is
  // exactly 4294967295, and 214748364 * 10 + 9 is 2147483649, which is left to the range test
  // after the loop.
  const uint32_t limit = hex ? 268435455u : 214748364u;
  const uint32_t base = hex ? 16u : 10u;
  for (; i < n; ++i) {
    const int digit = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0 || value > limit) return {static_cast<int32_t>(value), Index(i)};
    value = value * base + static_cast<uint32_t>(digit);
  }
  // The sign decides the bound: -2147483648 passes, while 2147483648 stops at 11, one past its ten
  // digits.
  if (!hex && value > (negative ? 2147483648u : 2147483647u)) {
    return {static_cast<int32_t>(negative ? 0u - value : value), Index(n)};
  }
  return {static_cast<int32_t>(negative ? 0u - value : value), 0};
}

int32_t TextToInteger(std::string_view text) {
  const TScanResult r = ScanInteger(text);
  if (r.Stop != 0) {
    throw TConversionError("'" + std::string(text) + "' ist kein g\xC3\xBCltiger Integerwert");
  }
  return r.Value;
}

void AppendDecimal(std::string& out, int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string DecimalText(int32_t value) {
  std::string text;
  AppendDecimal(text, value);
  return text;
}

}  // namespace kalvora
