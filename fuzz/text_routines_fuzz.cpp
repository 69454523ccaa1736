// The four text routines and the integer scan on arbitrary text. The whole input is the
// text; its first bytes also give PosFrom a pattern and a start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/term_engine.h"
#include "fuzz_check.h"

namespace {

using namespace kalvora;

// BracketFirstNegative: the text unchanged exactly when no case applies; otherwise the
// text with one "(" inserted before the chosen "-" and one ")" somewhere after it.
void CheckBracketFirstNegative(std::string_view text) {
  const std::string result = BracketFirstNegative(text);
  size_t minus = std::string_view::npos;
  for (const char* pair : {"+-", "--", "*-", "/-"}) {
    const size_t at = text.find(pair);
    if (at != std::string_view::npos) {
      minus = at + 1;
      break;
    }
  }
  if (minus == std::string_view::npos && !text.empty() && text.front() == '-') minus = 0;
  if (minus == std::string_view::npos) {
    FUZZ_REQUIRE(result == text);
    return;
  }
  FUZZ_REQUIRE(result.size() == text.size() + 2);
  FUZZ_REQUIRE(result.compare(0, minus, text, 0, minus) == 0);
  FUZZ_REQUIRE(result[minus] == '(' && result[minus + 1] == '-');
  // the ")" is the first character where the rest differs from the text
  size_t i = minus + 1;
  while (i < result.size() && i - 1 < text.size() && result[i] == text[i - 1])
    ++i;
  FUZZ_REQUIRE(i < result.size() && result[i] == ')');
  FUZZ_REQUIRE(std::string_view(result).substr(i + 1) == text.substr(i - 1));
}

// StripNumberBrackets: either the whole text's integer in decimal, or the text with some
// pairs of brackets taken out and nothing else changed.
void CheckStripNumberBrackets(std::string_view text) {
  const std::string result = StripNumberBrackets(text);
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    int32_t value = 0;
    if (CheckInteger(text.substr(1, text.size() - 2), value) == 0) {
      FUZZ_REQUIRE(result == DecimalText(value));
      return;
    }
  }
  size_t opened = 0;
  size_t closed = 0;
  size_t r = 0;
  for (char ch : text) {
    if (r < result.size() && result[r] == ch) {
      ++r;
    } else {
      FUZZ_REQUIRE(ch == '(' || ch == ')');
      ++(ch == '(' ? opened : closed);
    }
  }
  FUZZ_REQUIRE(r == result.size());
  FUZZ_REQUIRE(opened == closed);
}

void CheckIntegerRoutines(std::string_view text) {
  const TScanResult scan = ScanInteger(text);
  FUZZ_REQUIRE(scan.Stop >= 0 && scan.Stop <= static_cast<int64_t>(text.size()) + 2);
  int32_t value = 99;
  const int32_t status = CheckInteger(text, value);
  FUZZ_REQUIRE(status == (scan.Stop == 0 ? 0 : -1));
  FUZZ_REQUIRE(value == (scan.Stop == 0 ? scan.Value : 0));
  bool threw = false;
  try {
    FUZZ_REQUIRE(TextToInteger(text) == scan.Value);
  } catch (const TConversionError&) {
    threw = true;
  }
  FUZZ_REQUIRE(threw == (scan.Stop != 0));
  if (scan.Stop == 0) FUZZ_REQUIRE(TextToInteger(DecimalText(scan.Value)) == scan.Value);
}

void CheckPosFrom(std::string_view pattern, std::string_view text, int32_t start) {
  const int32_t pos = PosFrom(pattern, text, start);
  int32_t expected = 0;
  if (!pattern.empty() && start >= 1 && static_cast<size_t>(start) <= text.size()) {
    const size_t at = text.find(pattern, static_cast<size_t>(start - 1));
    if (at != std::string_view::npos) expected = static_cast<int32_t>(at + 1);
  }
  FUZZ_REQUIRE(pos == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckBracketFirstNegative(text);
  CheckStripNumberBrackets(text);
  CheckIntegerRoutines(text);
  if (size >= 2) {
    const size_t patternLength = data[0] % 4;
    const auto start = static_cast<int32_t>(static_cast<int8_t>(data[1]));
    CheckPosFrom(text.substr(2, patternLength), text, start);
  }
  return 0;
}
