#include "practice/hint.h"

#include <algorithm>

#include "engine/char_class.h"
#include "engine/term_engine.h"
#include "check/check_messages.h"
#include "check/check_terms.h"
#include "check/check_text.h"

namespace kalvora {

namespace {

// The rule that puts the ready operations first: a waiting pair of C that starts before the
// first of them, or, when they all stand inside brackets and an operator outside waits,
// «Klammern zuerst».
std::string RuleFor(const TStepView& view) {
  const std::string& c = view.Working;
  if (view.Ready.empty()) return "";
  const auto first = static_cast<size_t>(std::max(1, view.Ready.front().Op.Span.First)) - 1;
  for (size_t op = 1; op < first && op < c.size(); ++op) {
    if (!IsOperator(c[op]) || !IsDigit(c[op - 1])) continue;
    if (const std::optional<TWaitingPair> pair = WaitingPair(c, op)) {
      if (pair->First < first) {
        return texts::RuleName(pair->PointBeforeLine ? texts::TRule::PointBeforeLine
                                                     : texts::TRule::LeftToRight);
      }
    }
  }
  // The bracket depth at each operation's start, and an operator outside every bracket.
  std::vector<int> depthAt(c.size() + 1, 0);
  bool outside = false;
  int depth = 0;
  bool operand = false;
  for (size_t i = 0; i < c.size(); ++i) {
    depthAt[i] = depth;
    const char ch = c[i];
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    outside |= depth == 0 && IsOperator(ch) && operand;
    operand = IsDigit(ch) || IsLetter(ch) || ch == ')';
  }
  const bool inside = std::all_of(view.Ready.begin(), view.Ready.end(), [&](const auto& r) {
    const auto at = static_cast<size_t>(std::max(1, r.Op.Span.First)) - 1;
    return at < c.size() && depthAt[at] > 0;
  });
  return inside && outside ? texts::kBracketsFirst : "";
}

// The operations, values, marks, rule and next line of the last right term, typed as line.
void Describe(std::string_view line, const TStepView& view, THint& hint) {
  TNormalisedLine normalised;
  NormaliseLine(line, normalised);
  hint.Term = normalised.Text;
  const bool asTyped = view.Working == hint.Term;
  const TTypedSpans typedSpan(line, normalised, view.Working);
  for (size_t i = 0; i < view.Ready.size(); ++i) {
    // As the pupil's line writes it: its signs, without brackets the click put in.
    hint.Operations.push_back(typedSpan(view.Ready[i].Op.Span));
    const TEvaluation& value = view.Ready[i].Evaluation;
    if (value.Fault.empty()) hint.Values.push_back(value.Value);
    const TSpan span = view.Ready[i].Op.Span;
    if (asTyped && span.First >= 1 && static_cast<size_t>(span.Last) <= normalised.Origin.size()) {
      const size_t last = normalised.Origin[static_cast<size_t>(span.Last) - 1];
      hint.Marks.emplace_back(normalised.Origin[static_cast<size_t>(span.First) - 1], last + 1);
    }
  }
  hint.Rule = RuleFor(view);
  if (view.FaultAt) {
    hint.Fault =
        texts::Fault(typedSpan(view.Ready[*view.FaultAt].Op.Span),
                     view.FaultMessage);
  } else if (!view.Ready.empty()) {
    hint.Next = view.Written;
  }
}

std::string StageMessage(const THint& hint, int stage) {
  if (hint.Finished) return texts::kHintFinished;
  if (!hint.Fault.empty()) return hint.Fault;
  if (hint.Operations.empty()) return texts::kHintNothingToCompute;
  if (stage == 1) return texts::HintNext(hint.Operations, hint.Rule);
  if (stage == 2) return texts::HintValues(hint.Operations, hint.Values);
  return texts::HintLine(hint.Next);
}

}  // namespace

THint HintAt(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
             size_t caretLine, int stage, std::string_view var1, std::string_view var2) {
  // The check finds the block and its last right term, with the step's view of it.
  TStepChecker checker;
  const TBlockCheck check = checker.CheckBlockAt(lines, roles, caretLine, var1, var2);
  return HintOf(checker, check, stage);
}

THint HintOf(const TStepChecker& checker, const TBlockCheck& check, int stage) {
  THint hint;
  hint.First = check.First;
  hint.End = check.First + check.Verdicts.size();
  hint.FirstWrong = check.FirstWrong;
  const std::optional<TStepChecker::TLastTerm> last = checker.LastTerm();
  if (!last) {
    hint.Message = check.Message;
    return hint;
  }
  hint.HasTerm = true;
  hint.Line = last->Line;
  hint.Finished = last->Done;
  if (last->View) {
    Describe(last->Typed, *last->View, hint);
  } else {
    TNormalisedLine normalised;
    NormaliseLine(last->Typed, normalised);
    hint.Term = normalised.Text;
  }
  hint.Message = HintMessage(hint, stage);
  return hint;
}

std::string HintMessage(const THint& hint, int stage) {
  // Without a right line the message is the check's, whatever the stage.
  if (!hint.HasTerm) return hint.Message;
  return StageMessage(hint, std::clamp(stage, kFirstHintStage, kLastHintStage));
}

int THintStages::Press(size_t line, const std::string& text) {
  if (Stage == 0 || line != Line || text != Text) {
    Line = line;
    Text = text;
    Stage = 0;
  }
  Stage = std::min(Stage + 1, kLastHintStage);
  return Stage;
}

}  // namespace kalvora
