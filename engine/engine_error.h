// The engine's exceptions and the texts of its faults.
#pragma once

#include <stdexcept>
#include <string>

namespace kalvora {

inline constexpr const char* kDivisionByZero = "Division durch Null";
inline constexpr const char* kIntegerOverflow =
    "Integer\xC3\xBC"
    "berlauf";  // "Integerüberlauf"
inline constexpr const char* kInvalidCode =
    "Ung\xC3\xBCltiger Stackcode";  // "Ungültiger Stackcode"

// The two arithmetic faults, and code the stack machine refuses to run.
class TEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TextToInteger when a text is no integer. CheckInteger and the compiler do not
// go through it: they read ScanInteger's stop index.
class TConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kalvora
