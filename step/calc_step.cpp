#include "step/calc_step.h"

#include <cstdint>
#include <limits>

namespace kalvora {

namespace {

bool Fits(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// A result outside 32 bits is an overflow.
TEvaluation Exact(int64_t value, bool uneven = false) {
  if (!Fits(value)) return {.Fault = kIntegerOverflow};
  return {.Value = static_cast<int32_t>(value), .Uneven = uneven};
}

// Builds the simplified term: the text of the compiled term with each ready operation's
// span replaced by its value, left to right.
class TSubstitution {
 public:
  explicit TSubstitution(const std::string& term) : Term(term) { Work.reserve(term.size()); }

  void Replace(TSpan span, int32_t value) {
    // Spans of one compile are ordered and disjoint; anything else is left as it stands.
    if (span.First < 1 || static_cast<size_t>(span.First) <= Copied ||
        static_cast<size_t>(span.Last) > Term.size() || span.Last < span.First) {
      return;
    }
    Work.append(Term, Copied, static_cast<size_t>(span.First) - 1 - Copied);
    AppendDecimal(Work, value);
    Copied = static_cast<size_t>(span.Last);
  }

  std::string Result() const { return Work + Term.substr(Copied); }

 private:
  const std::string& Term;
  std::string Work;
  size_t Copied = 0;
};

// The term as typed, with its first negative operand bracketed, is what the term field
// shows after the click unless the click simplifies it. Without brackets around a whole
// number it becomes CurrentTerm, the click's line in the step display and what is compiled.
std::string RecordTerm(TStepControls& controls, TEngineVars& vars, const std::string& typed) {
  std::string bracketed = BracketFirstNegative(typed);
  vars.CurrentTerm = StripNumberBrackets(bracketed);
  controls.AppendStepLine(vars.CurrentTerm);
  controls.FocusSteps();
  return bracketed;
}

// The term field is written once per click, when its text changes.
void ShowTerm(TStepControls& controls, const std::string& typed, const std::string& shown) {
  if (shown != typed) controls.SetTermText(shown);
}

void AppendUnevenDivisionRemarks(TStepControls& controls, int32_t count) {
  // Built once: the lines are longer than a string keeps without the heap.
  static const std::string line1 = kUnevenDivision1;
  static const std::string line2 = kUnevenDivision2;
  for (int32_t i = 0; i < count; ++i) {
    controls.AppendStepLine(line1);
    controls.AppendStepLine(line2);
  }
}

TStepOutcome ReportCompileError(TStepControls& controls, const TEngineVars& vars) {
  controls.Beep();
  std::string line = "Fehler im Term! Position: ";
  AppendDecimal(line, vars.ErrorPos);
  line += "  Art: ";
  line += ErrorText(vars.ErrorKind);
  controls.AppendStepLine(line);
  controls.SetStepEnabled(false);
  controls.FocusSteps();
  return {.End = TStepEnd::CompileError, .ErrorKind = vars.ErrorKind, .ErrorPos = vars.ErrorPos};
}

// Runs the code with 0 for both variables. A fault here (through a variable, or an operation
// that was not ready) is only beeped.
TStepOutcome RunTheCode(TStepControls& controls, const TEngineVars& vars) {
  int32_t value = 0;
  try {
    value = RunCode(vars.CodeBuffer, 0, 0);
  } catch (const TEngineError&) {
    controls.Beep();
    return {.End = TStepEnd::RunFailed};
  }
  controls.SetValueText(DecimalText(value));
  return {.End = TStepEnd::Value, .Value = value};
}

}  // namespace

TEvaluation Evaluate(const TReadyOperation& op) {
  const int64_t a = op.Left;
  const int64_t b = op.Right;
  switch (op.Kind) {
    case TReadyKind::LonePush:
      return {.Value = op.Left};
    case TReadyKind::Negate:
      return Exact(-a);
    case TReadyKind::Absolute:
      return Exact(a < 0 ? -a : a);
    case TReadyKind::Binary:
      break;
  }
  switch (op.Op) {
    case opAdd:
      return Exact(a + b);
    case opSub:
      return Exact(a - b);
    case opMul:
      return Exact(a * b);
    default:
      if (b == 0) return {.Fault = kDivisionByZero};
      return Exact(a / b, a % b != 0);
  }
}

namespace {

TExactValue CombineExact(uint8_t op, int64_t a, int64_t b) {
  TExactValue r;
  bool overflow = false;
  switch (op) {
    case opAdd:
      overflow = __builtin_add_overflow(a, b, &r.Value);
      break;
    case opSub:
      overflow = __builtin_sub_overflow(a, b, &r.Value);
      break;
    case opMul:
      overflow = __builtin_mul_overflow(a, b, &r.Value);
      break;
    case opDiv:
      if (b == 0) return {TExactValue::DivisionByZero};
      overflow = a == std::numeric_limits<int64_t>::min() && b == -1;
      if (!overflow) r.Value = a / b;
      break;
    default:  // opNeg, opAbs: b unused
      overflow = a == std::numeric_limits<int64_t>::min();
      if (!overflow) r.Value = op == opNeg || a < 0 ? -a : a;
  }
  return overflow ? TExactValue{TExactValue::Overflow} : r;
}

}  // namespace

TExactValue ExactValue(const TListing& listing, int64_t x, int64_t y,
                       std::vector<TExactValue>& stack) {
  stack.clear();
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& e = listing[i];
    if (e.IsConst) {
      stack.push_back({TExactValue::Number, e.Value});
      continue;
    }
    if (e.Op == opPush) continue;  // its constant is the next entry
    if (e.Op == opStop) break;
    if (e.Op == opLoadVar1 || e.Op == opLoadVar2) {
      stack.push_back({TExactValue::Number, e.Op == opLoadVar1 ? x : y});
      continue;
    }
    const bool unary = e.Op == opNeg || e.Op == opAbs;
    if (stack.size() < (unary ? 1u : 2u)) return {TExactValue::Overflow};  // no term
    const int64_t b = unary ? 0 : stack.back().Value;
    if (!unary) stack.pop_back();
    stack.back() = CombineExact(e.Op, stack.back().Value, b);
    if (stack.back().State != TExactValue::Number) return stack.back();
  }
  return stack.size() == 1 ? stack.back() : TExactValue{TExactValue::Overflow};
}

TSimplification Simplify(const TCompileResult& compiled, const std::string& term,
                         const std::string& bracketed, std::vector<TComputedOperation>* computed) {
  // After a compile error the term is not simplified, only bracketed once more.
  const bool failed = compiled.ErrorPos != 0;
  TSimplification simplification;
  TSubstitution substitution(term);
  for (int32_t k = FindReadyOperation(compiled.Listing, 1); k != -1;
       k = FindReadyOperation(compiled.Listing, k + 1)) {
    const TReadyOperation op = DescribeReadyOperation(compiled.Listing, k);
    const TEvaluation value = Evaluate(op);
    if (computed) computed->push_back({.At = k, .Op = op, .Evaluation = value});
    if (!value.Fault.empty()) {
      simplification.Fault = value.Fault;
      break;
    }
    ++simplification.Computed;
    if (value.Uneven) ++simplification.UnevenDivisions;
    if (!failed) substitution.Replace(op.Span, value.Value);
  }
  if (simplification.Computed == 0) {
    simplification.Term = bracketed;
  } else {
    simplification.Term = BracketFirstNegative(failed ? bracketed : substitution.Result());
  }
  return simplification;
}

std::string RecordedTerm(const std::string& typed) {
  return StripNumberBrackets(BracketFirstNegative(typed));
}

bool IsSingleInteger(const std::string& currentTerm, int32_t& value) {
  // CheckInteger is given the term stripped once more: «((5))» is recorded as «(5)».
  return CheckInteger(StripNumberBrackets(currentTerm), value) == 0;
}

TStepOutcome ClickStep(TStepControls& controls, TEngineVars& vars) {
  const std::string typed = controls.TermText();
  if (typed.empty()) {
    controls.Beep();
    return {.End = TStepEnd::EmptyTerm};
  }
  const std::string bracketed = RecordTerm(controls, vars, typed);
  if (int32_t value = 0; IsSingleInteger(vars.CurrentTerm, value)) {
    controls.SetStepEnabled(false);
    ShowTerm(controls, typed, bracketed);
    return {.End = TStepEnd::SingleInteger};
  }

  controls.SetStepEnabled(true);
  // The listing lives for one click: made empty before the compile, released after the
  // substitutions.
  vars.Listing.Clear();
  Compile(vars.CurrentTerm, controls.Var1Name(), controls.Var2Name(), vars);
  const TSimplification simplification = Simplify(vars, vars.CurrentTerm, bracketed);
  AppendUnevenDivisionRemarks(controls, simplification.UnevenDivisions);
  ShowTerm(controls, typed, simplification.Term);
  vars.Listing.Clear();

  TStepOutcome outcome;
  if (!simplification.Fault.empty()) {
    // The fault ends the click here; the window's default error handler shows it.
    outcome = {.End = TStepEnd::Fault, .Fault = simplification.Fault};
  } else {
    controls.AppendListing(vars.ListingText);
    outcome = vars.ErrorPos != 0 ? ReportCompileError(controls, vars) : RunTheCode(controls, vars);
  }
  outcome.UnevenDivisions = simplification.UnevenDivisions;
  return outcome;
}

}  // namespace kalvora
