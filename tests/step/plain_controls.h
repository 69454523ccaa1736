// The controls of the calculation step as plain values, recording what each click did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/calc_step.h"

namespace kalvora::testing {

class TRecordingControls : public TStepControls {
 public:
  std::string Term;
  std::vector<std::string> Lines;  // the whole step display
  std::string Value;
  std::string ListingMemo;
  bool Enabled = true;
  int Beeps = 0;
  int TermWrites = 0;
  int StepFocus = 0;

  std::string TermText() override { return Term; }
  void SetTermText(const std::string& text) override {
    Term = text;
    ++TermWrites;
  }
  void AppendStepLine(const std::string& line) override { Lines.push_back(line); }
  void FocusSteps() override { ++StepFocus; }
  void SetStepEnabled(bool enabled) override { Enabled = enabled; }
  std::string Var1Name() override { return "x"; }
  std::string Var2Name() override { return "y"; }
  void SetValueText(const std::string& text) override { Value = text; }
  void AppendListing(const std::string& text) override { ListingMemo += text; }
  void Beep() override { ++Beeps; }
};

// What one click left behind.
struct TClick {
  std::vector<std::string> Lines;  // appended by this click
  std::string Term;
  std::string Value;
  bool Enabled = true;
  int Beeps = 0;
  std::optional<std::string> Message;  // the message box, if the click ended in one
};

inline TClick Click(TRecordingControls& window, TEngineVars& vars) {
  const size_t before = window.Lines.size();
  const int beeps = window.Beeps;
  TClick click;
  try {
    BerechneClick(window, vars);
  } catch (const TEngineError& e) {
    click.Message = e.what();
  }
  click.Lines.assign(window.Lines.begin() + static_cast<long>(before), window.Lines.end());
  click.Term = window.Term;
  click.Value = window.Value;
  click.Enabled = window.Enabled;
  click.Beeps = window.Beeps - beeps;
  return click;
}

}  // namespace kalvora::testing
