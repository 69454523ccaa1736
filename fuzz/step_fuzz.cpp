// Fuzz target: clicks of the step button on an arbitrary term. Besides staying within
// bounds, every click that computes a value must give the value the previous click gave:
// a ready operation is replaced by its own value at its own place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/term_engine.h"
#include "fuzz_check.h"
#include "ui/calc_step.h"

namespace {

using namespace kalvora;

class TFuzzControls : public TStepControls {
 public:
  std::string Term;
  int Lines = 0;
  std::string FirstLine;
  bool Enabled = true;
  std::optional<std::string> Value;  // set by the current click

  std::string TermText() override { return Term; }
  void SetTermText(const std::string& text) override { Term = text; }
  void AppendStepLine(const std::string& line) override {
    if (Lines++ == 0) FirstLine = line;
  }
  void FocusSteps() override {}
  void SetStepEnabled(bool enabled) override { Enabled = enabled; }
  std::string Var1Name() override { return "x"; }
  std::string Var2Name() override { return "y"; }
  void SetValueText(const std::string& text) override { Value = text; }
  void AppendListing(const std::string&) override {}
  void Beep() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TFuzzControls window;
  window.Term.assign(reinterpret_cast<const char*>(data), size);
  TEngineVars vars;
  std::optional<std::string> lastValue;
  for (int click = 0; click < 50 && window.Enabled; ++click) {
    const std::string before = window.Term;
    window.Lines = 0;
    window.Value.reset();
    bool fault = false;
    try {
      BerechneClick(window, vars);
    } catch (const TEngineError& e) {
      const std::string message = e.what();
      FUZZ_REQUIRE(message == kDivisionByZero || message == kIntegerOverflow);
      fault = true;
    }
    if (before.empty()) {
      FUZZ_REQUIRE(window.Lines == 0 && window.Term.empty());
      break;
    }
    FUZZ_REQUIRE(window.Lines >= 1);
    FUZZ_REQUIRE(window.FirstLine == StripNumberBrackets(BracketFirstNegative(before)));
    if (window.Value && lastValue) FUZZ_REQUIRE(*window.Value == *lastValue);
    if (window.Value) lastValue = window.Value;
    if (fault || window.Term == before) break;
  }
  return 0;
}
