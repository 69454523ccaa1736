// The calculation step behind the "&Rechenschritt" button, free of Qt: it sees the window
// only through TStepControls, so the window, the command-line front and the tests all
// drive the same code.
#pragma once

#include <string>

#include "engine/term_engine.h"

namespace kalvora {

// Exactly the controls the step touches. Texts are UTF-8 byte strings.
class TStepControls {
 public:
  virtual ~TStepControls() = default;
  virtual std::string TermText() = 0;                        // eTerm
  virtual void SetTermText(const std::string& text) = 0;     // eTerm
  virtual void AppendStepLine(const std::string& line) = 0;  // mTerme
  virtual void FocusSteps() = 0;                             // mTerme
  virtual void SetStepEnabled(bool enabled) = 0;             // Berechne
  virtual std::string Var1Name() = 0;                        // eVar
  virtual std::string Var2Name() = 0;                        // eVar2
  virtual void SetValueText(const std::string& text) = 0;    // eWert
  virtual void AppendListing(const std::string& text) = 0;   // m
  virtual void Beep() = 0;
};

inline constexpr const char* kUnevenDivision1 = "Division geht nicht auf!";
inline constexpr const char* kUnevenDivision2 = "Rest wird weggelassen!";

// One click of the step button. A division by zero or an overflow while computing a
// ready operation throws TEngineError after the step's visible effects are in place.
void BerechneClick(TStepControls& controls, TEngineVars& vars);

}  // namespace kalvora
