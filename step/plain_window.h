// The window without a display: the controls of the calculation step as plain values, and
// the engine variables that a window owns. kalvora-term, the step's tests and its fuzzer
// click on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "step/calc_step.h"

namespace kalvora {

// One click on the plain window: how the step ended, and what the click left in the controls.
struct TClick {
  TStepOutcome Outcome;
  std::vector<std::string> Lines;  // appended to the step display by this click
  std::string Term;                // the term field afterwards
  std::string Value;               // the value field afterwards
  bool Enabled = true;             // the step button afterwards
  int Beeps = 0;                   // sounded by this click

  // The text of the message box the window shows after this click, if it shows one.
  std::optional<std::string> Message() const {
    if (Outcome.End != TStepEnd::Fault) return std::nullopt;
    return std::string(Outcome.Fault);
  }
};

class TPlainWindow final : public TStepControls {
 public:
  std::string Term;                // eTerm
  std::vector<std::string> Lines;  // mTerme, every line since the window was made
  std::string Value;               // eWert
  std::string ListingMemo;         // m
  bool Enabled = true;             // Berechne
  int Beeps = 0;
  int TermWrites = 0;
  int StepFocus = 0;
  TEngineVars Vars;

  // One click of the step button (which the caller sees is enabled).
  TClick Click() {
    const size_t lines = Lines.size();
    const int beeps = Beeps;
    TClick click;
    click.Outcome = ClickStep(*this, Vars);
    click.Lines.assign(Lines.begin() + static_cast<std::ptrdiff_t>(lines), Lines.end());
    click.Term = Term;
    click.Value = Value;
    click.Enabled = Enabled;
    click.Beeps = Beeps - beeps;
    return click;
  }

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

}  // namespace kalvora
