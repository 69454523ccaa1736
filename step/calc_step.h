// The calculation step behind the "&Rechenschritt" button, free of Qt: it sees the window
// only through TStepControls, so the window, the command-line front and the tests all
// drive the same code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// How a click ended.
enum class TStepEnd {
  EmptyTerm,      // nothing to do: only the beep
  SingleInteger,  // the term was one integer already: the button is disabled
  Fault,          // a ready operation divided by zero or overflowed: the window's message box
  CompileError,   // the error line; the button is disabled
  RunFailed,      // running the code failed: only the beep, the value field keeps its text
  Value,          // the code ran and its value is in the value field
};

// What a click did, as the step knows it; the controls show the rest.
struct TStepOutcome {
  TStepEnd End = TStepEnd::EmptyTerm;
  int32_t UnevenDivisions = 0;  // each appended kUnevenDivision1 and kUnevenDivision2
  std::string_view Fault = {};  // Fault: kDivisionByZero or kIntegerOverflow
  TCompileError ErrorKind = TCompileError::None;  // CompileError: the compiler's kind and
  int32_t ErrorPos = 0;                           // position, as in the error line
  int32_t Value = 0;                              // Value
};

// One click of the step button. A fault of a ready operation is reported once the click's
// visible effects are in place; the window hands it to its default error handler.
[[nodiscard]] TStepOutcome ClickStep(TStepControls& controls, TEngineVars& vars);

// The value of a ready operation in exact arithmetic, and whether it was a division that
// dropped a remainder; or the fault that computing it meets.
struct TEvaluation {
  int32_t Value = 0;
  bool Uneven = false;
  std::string_view Fault = {};  // kDivisionByZero or kIntegerOverflow
};
TEvaluation Evaluate(const TReadyOperation& op);

// The exact value of a whole term, as the practice check compares two terms: 64-bit
// integers, division truncating toward zero, the variables given. Three overflow rules live
// side by side here, one per purpose: the stack machine wraps at 32 bits (RunCode, as the
// original program computed); the step faults outside 32 bits (Evaluate above, the pupil is
// told); the check compares exactly and takes a value beyond 64 bits for no value at all
// (State Overflow), so that no wrapped number ever makes two terms look equal.
struct TExactValue {
  enum TState : uint8_t { Number, DivisionByZero, Overflow } State = Number;
  int64_t Value = 0;
  bool operator==(const TExactValue&) const = default;
};
// The first fault met in the listing's order ends the computation. stack is scratch.
TExactValue ExactValue(const TListing& listing, int64_t x, int64_t y,
                       std::vector<TExactValue>& stack);

// A ready operation as a click computes it: where FindReadyOperation found it in the
// listing, what it is, and its value or fault.
struct TComputedOperation {
  int32_t At = 0;
  TReadyOperation Op;
  TEvaluation Evaluation;
};

// What a click makes of the term it compiled, touching no control: the ready operations of
// the compile, computed left to right (Evaluate) up to the first fault, and the text the
// click writes back into the term field. term is the text that was compiled, bracketed the
// term as typed after BracketFirstNegative. The text written back is bracketed when nothing
// was computed; otherwise BracketFirstNegative of term with each computed operation's span
// replaced by its value, or after a compile error BracketFirstNegative of bracketed.
// Given computed, it appends each operation it computed there, the faulty one last.
struct TSimplification {
  std::string Term;
  int32_t Computed = 0;  // ready operations computed; a faulty one is not counted
  int32_t UnevenDivisions = 0;
  std::string_view Fault = {};  // the fault that ended the computation, if any
};
TSimplification Simplify(const TCompileResult& compiled, const std::string& term,
                         const std::string& bracketed,
                         std::vector<TComputedOperation>* computed = nullptr);

// The term a click records in the step display (CurrentTerm) for the text of the term field.
std::string RecordedTerm(const std::string& typed);

// Whether the step takes CurrentTerm for a single integer, which ends its work on it.
bool IsSingleInteger(const std::string& currentTerm, int32_t& value);

}  // namespace kalvora
