#include "ui/calc_step.h"

#include <cstdint>
#include <limits>

namespace kalvora {

namespace {

int32_t Exact(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw TEngineError(kIntegerOverflow);
  }
  return static_cast<int32_t>(value);
}

// The value of a ready operation in exact arithmetic; a result outside 32 bits is an overflow.
int32_t Evaluate(const TReadyOperation& op, TStepControls& controls) {
  const int64_t a = op.Left;
  const int64_t b = op.Right;
  switch (op.Kind) {
    case TReadyKind::LonePush:
      return op.Left;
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
      if (b == 0) throw TEngineError(kDivisionByZero);
      if (a % b != 0) {
        // Built once: the lines are longer than a string keeps without the heap.
        static const std::string line1 = kUnevenDivision1;
        static const std::string line2 = kUnevenDivision2;
        controls.AppendStepLine(line1);
        controls.AppendStepLine(line2);
      }
      return Exact(a / b);
  }
}

// Builds the simplified term: the text of the compiled term with each ready operation's
// span replaced by its value, left to right.
class TSubstitution {
 public:
  explicit TSubstitution(const std::string& term) : Term(term) { Work.reserve(term.size()); }

  void Replace(TSpan span, int32_t value) {
    Done = true;
    // Spans of one compile are ordered and disjoint; anything else is left as it stands.
    if (span.First < 1 || static_cast<size_t>(span.First) <= Copied ||
        static_cast<size_t>(span.Last) > Term.size() || span.Last < span.First) {
      return;
    }
    Work.append(Term, Copied, static_cast<size_t>(span.First) - 1 - Copied);
    AppendDecimal(Work, value);
    Copied = static_cast<size_t>(span.Last);
  }

  bool Done = false;

  std::string Result() const { return Work + Term.substr(Copied); }

 private:
  const std::string& Term;
  std::string Work;
  size_t Copied = 0;
};

}  // namespace

void BerechneClick(TStepControls& controls, TEngineVars& vars) {
  const std::string typed = controls.TermText();
  if (typed.empty()) {
    controls.Beep();
    return;
  }
  const std::string bracketed = BracketFirstNegative(typed);
  // The term field is written once, when the click ends, however it ends.
  std::string shown = bracketed;
  auto show = [&] {
    if (shown != typed) controls.SetTermText(shown);
  };

  vars.CurrentTerm = StripNumberBrackets(bracketed);
  controls.AppendStepLine(vars.CurrentTerm);
  controls.FocusSteps();

  int32_t value = 0;
  if (CheckInteger(StripNumberBrackets(vars.CurrentTerm), value) == 0) {
    controls.SetStepEnabled(false);
    show();
    return;
  }

  controls.SetStepEnabled(true);
  vars.Listing.Clear();
  const int32_t kind = Compile(vars.CurrentTerm, controls.Var1Name(), controls.Var2Name(), vars);
  const bool failed = vars.ErrorPos != 0;

  TSubstitution substitution(vars.CurrentTerm);
  // Shows the term as the substitutions left it and releases the listing, however the loop
  // ends.
  auto EndSubstitution = [&] {
    if (substitution.Done) shown = BracketFirstNegative(failed ? bracketed : substitution.Result());
    show();
    vars.Listing.Clear();
  };
  try {
    for (int32_t k = FindReadyOperation(vars.Listing, 1); k != -1;
         k = FindReadyOperation(vars.Listing, k + 1)) {
      const TReadyOperation op = DescribeReadyOperation(vars.Listing, k);
      const int32_t result = Evaluate(op, controls);
      // After a compile error the term is not simplified, only bracketed once more.
      if (failed) {
        substitution.Done = true;
      } else {
        substitution.Replace(op.Span, result);
      }
    }
  } catch (...) {
    EndSubstitution();
    throw;
  }
  EndSubstitution();
  controls.AppendListing(vars.ListingText);

  if (failed) {
    controls.Beep();
    std::string line = "Fehler im Term! Position: ";
    AppendDecimal(line, vars.ErrorPos);
    line += "  Art: ";
    if (kind >= 1 && kind <= static_cast<int32_t>(ErrorTexts.size())) line += ErrorTexts[kind - 1];
    controls.AppendStepLine(line);
    controls.SetStepEnabled(false);
    controls.FocusSteps();
    return;
  }

  try {
    value = RunCode(vars.CodeBuffer, 0, 0);
  } catch (const TEngineError&) {
    controls.Beep();
    return;
  }
  controls.SetValueText(DecimalText(value));
}

}  // namespace kalvora
