// Character classes of term text, shared by the compiler and the normalisation routines.
// Only ASCII counts: accented letters and every other byte belong to no class, and
// upper-casing maps exactly "a" to "z".
#pragma once

namespace kalvora {

inline constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

inline constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline constexpr bool IsOperator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/';
}

inline constexpr bool IsBracket(char c) {
  return c == '(' || c == ')';
}

inline constexpr char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace kalvora
