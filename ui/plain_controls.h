// A window without a display: the controls of the calculation step as plain values, for
// the command-line front, the tests and the fuzzer.
#pragma once

#include <string>
#include <vector>

#include "ui/calc_step.h"

namespace kalvora {

class TPlainControls : public TStepControls {
 public:
  std::string Term;
  std::vector<std::string> Lines;  // the step display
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

}  // namespace kalvora
