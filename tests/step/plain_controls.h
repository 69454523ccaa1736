// One click on the plain-values window, and what it left behind.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/plain_controls.h"

namespace kalvora::testing {

// What one click left behind.
struct TClick {
  std::vector<std::string> Lines;  // appended by this click
  std::string Term;
  std::string Value;
  bool Enabled = true;
  int Beeps = 0;
  std::optional<std::string> Message;  // the message box, if the click ended in one
};

inline TClick Click(TPlainControls& window, TEngineVars& vars) {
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
