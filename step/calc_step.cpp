#include "step/calc_step.h"

#include <cstdint>
#include <limits>

#include "engine/char_class.h"
#include "engine/school_signs.h"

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

// The term field's text in the compiler's signs (engine/school_signs.h), so that a task
// from a sheet steps as typed: «17:5+1» as «17/5+1», «|-4|» as «ABS(-4)». Blanks and "="
// stay for the compiler to report.
struct TTermReading {
  std::string_view Typed;
  TSchoolReading Reading;
  bool School = false;  // a school sign or bar was read

  explicit TTermReading(std::string_view typed) : Typed(typed) {
    ReadSchoolNotation(typed, TBlankRule::Keep, false, Reading);
    School = Reading.Text != typed;
  }

  // text, made from Reading.Text by adding and removing brackets (BracketFirstNegative,
  // StripNumberBrackets), with the signs as typed; At[k] is where text's byte k stands in
  // it. A text that cannot be matched so stays as it is.
  struct TTyped {
    std::string Text;
    std::vector<size_t> At;
  };
  TTyped AsTyped(std::string_view text) const {
    const std::string& mapped = Reading.Text;
    const std::vector<size_t>& origin = Reading.Origin;
    TTyped typed;
    typed.Text.reserve(text.size() + 8);
    typed.At.reserve(text.size());
    // A typed character becomes one or more bytes of mapped, all with its origin: it is
    // written once, for the first of them, and none of them may be dropped.
    const auto first = [&](size_t i) { return i == 0 || origin[i - 1] != origin[i]; };
    const auto alone = [&](size_t i) {
      return first(i) && (i + 1 == mapped.size() || origin[i + 1] != origin[i]);
    };
    size_t i = 0;
    for (size_t j = 0; j < text.size();) {
      if (i < mapped.size() && mapped[i] == text[j]) {
        typed.At.push_back(typed.Text.size());
        if (first(i)) {
          size_t next = i + 1;
          while (next < mapped.size() && origin[next] == origin[i])
            ++next;
          const size_t end = next < mapped.size() ? origin[next] : Typed.size();
          typed.Text.append(Typed.substr(origin[i], end - origin[i]));
        }
        ++i;
        ++j;
      } else if (IsBracket(text[j])) {
        typed.At.push_back(typed.Text.size());
        typed.Text.push_back(text[j]);
        ++j;
      } else if (i < mapped.size() && IsBracket(mapped[i]) && alone(i)) {
        ++i;
      } else {
        typed.Text.assign(text);
        typed.At.resize(text.size());
        for (size_t k = 0; k < text.size(); ++k)
          typed.At[k] = k;
        return typed;
      }
    }
    return typed;
  }
};

// The term as typed, with its first negative operand bracketed, is what the term field
// shows after the click unless the click simplifies it. Without brackets around a whole
// number it becomes CurrentTerm, the click's line in the step display and what is compiled.
// With school signs the display's line and the term field keep them; bracketed is returned
// so.
std::string RecordTerm(TStepControls& controls, TEngineVars& vars, const TTermReading& term) {
  std::string bracketed = BracketFirstNegative(term.Reading.Text);
  vars.CurrentTerm = StripNumberBrackets(bracketed);
  controls.AppendStepLine(term.School ? term.AsTyped(vars.CurrentTerm).Text : vars.CurrentTerm);
  controls.FocusSteps();
  return term.School ? term.AsTyped(bracketed).Text : bracketed;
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
  const TTermReading reading(typed);
  const std::string bracketed = RecordTerm(controls, vars, reading);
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
  if (reading.School && vars.ErrorPos != 0) {
    // Counted in characters of the display's line, which keeps the signs as typed.
    const TTermReading::TTyped line = reading.AsTyped(vars.CurrentTerm);
    const auto pos = static_cast<size_t>(vars.ErrorPos);
    const size_t byte = pos <= line.At.size() ? line.At[pos - 1] : line.Text.size();
    vars.ErrorPos = static_cast<int32_t>(CharacterPosition(line.Text, byte));
  }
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
