// Fuzz target: clicks of the step button on an arbitrary term. Besides staying within
// bounds, every click that computes a value must give the value the previous click gave:
// a ready operation is replaced by its own value at its own place. And the step's account
// of a click must agree with the lines it wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/term_engine.h"
#include "fuzz_check.h"
#include "step/plain_window.h"

using namespace kalvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TPlainWindow window;
  window.Term.assign(reinterpret_cast<const char*>(data), size);
  std::optional<int32_t> lastValue;
  for (int i = 0; i < 50 && window.Enabled; ++i) {
    const std::string before = window.Term;
    window.Lines.clear();
    window.ListingMemo.clear();
    const TClick click = window.Click();
    const TStepOutcome& outcome = click.Outcome;
    if (outcome.End == TStepEnd::Fault) {
      FUZZ_REQUIRE(outcome.Fault == kDivisionByZero || outcome.Fault == kIntegerOverflow);
    }
    if (before.empty()) {
      FUZZ_REQUIRE(outcome.End == TStepEnd::EmptyTerm && click.Lines.empty() && click.Term.empty());
      break;
    }
    FUZZ_REQUIRE(!click.Lines.empty());
    // A term typed with school signs (":", bars, "·" and the other signs outside ASCII) keeps
    // them in its line; without them the line is the compiler's reading of the term.
    const bool schoolSigns = std::any_of(before.begin(), before.end(), [](char c) {
      return c == ':' || c == '|' || static_cast<uint8_t>(c) >= 0x80;
    });
    if (!schoolSigns)
      FUZZ_REQUIRE(click.Lines.front() == StripNumberBrackets(BracketFirstNegative(before)));
    // The term's line, a pair of remarks per uneven division, and the error line.
    const size_t errorLines = outcome.End == TStepEnd::CompileError ? 1 : 0;
    FUZZ_REQUIRE(click.Lines.size() ==
                 1 + 2 * static_cast<size_t>(outcome.UnevenDivisions) + errorLines);
    if (outcome.End == TStepEnd::Value) {
      FUZZ_REQUIRE(click.Value == DecimalText(outcome.Value));
      if (lastValue) FUZZ_REQUIRE(outcome.Value == *lastValue);
      lastValue = outcome.Value;
    }
    if (outcome.End == TStepEnd::Fault || click.Term == before) break;
  }
  return 0;
}
