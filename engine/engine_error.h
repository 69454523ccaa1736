// The engine's one exception type: the two arithmetic faults and code it refuses to run.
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

class TEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TextToInteger when a text is no integer; CheckInteger absorbs it.
class TConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kalvora
