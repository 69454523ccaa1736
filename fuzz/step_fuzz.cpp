// Fuzz target: clicks of the step button on an arbitrary term. Besides staying within
// bounds, every click that computes a value must give the value the previous click gave:
// a ready operation is replaced by its own value at its own place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/term_engine.h"
#include "fuzz_check.h"
#include "ui/calc_step.h"
#include "ui/plain_controls.h"

using namespace kalvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TPlainControls window;
  window.Term.assign(reinterpret_cast<const char*>(data), size);
  TEngineVars vars;
  std::string lastValue;
  for (int click = 0; click < 50 && window.Enabled; ++click) {
    const std::string before = window.Term;
    window.Lines.clear();
    window.ListingMemo.clear();
    window.Value.clear();  // a value the click sets is never empty
    bool fault = false;
    try {
      BerechneClick(window, vars);
    } catch (const TEngineError& e) {
      const std::string message = e.what();
      FUZZ_REQUIRE(message == kDivisionByZero || message == kIntegerOverflow);
      fault = true;
    }
    if (before.empty()) {
      FUZZ_REQUIRE(window.Lines.empty() && window.Term.empty());
      break;
    }
    FUZZ_REQUIRE(!window.Lines.empty());
    FUZZ_REQUIRE(window.Lines.front() == StripNumberBrackets(BracketFirstNegative(before)));
    if (!window.Value.empty() && !lastValue.empty()) FUZZ_REQUIRE(window.Value == lastValue);
    if (!window.Value.empty()) lastValue = window.Value;
    if (fault || window.Term == before) break;
  }
  return 0;
}
