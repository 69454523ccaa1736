#include "practice/check.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/char_class.h"
#include "engine/term_engine.h"
#include "practice/check_messages.h"
#include "step/calc_step.h"

namespace kalvora {

namespace {

// --- Lines --------------------------------------------------------------------------------

bool IsOperatorOrBracket(char c) {
  return IsOperator(c) || IsBracket(c);
}

// A line with the blanks removed that stand next to an operator or a bracket (or at either
// end); a blank between two other characters stays, and the compiler reports it. Origin
// holds each kept byte's index in the line as typed.
struct TStripped {
  std::string Text;
  std::vector<size_t> Origin;
};

TStripped RemoveBlanks(std::string_view line) {
  TStripped s;
  s.Text.reserve(line.size());
  s.Origin.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    if (line[i] != ' ') {
      s.Text.push_back(line[i]);
      s.Origin.push_back(i);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] == ' ')
      ++end;
    const bool ignorable = i == 0 || end == line.size() || IsOperatorOrBracket(line[i - 1]) ||
                           IsOperatorOrBracket(line[end]);
    for (; i < end; ++i) {
      if (ignorable) continue;
      s.Text.push_back(' ');
      s.Origin.push_back(i);
    }
  }
  return s;
}

// The position (from 1) in the line as typed of position pos of the stripped text; one
// past the end maps to one past the typed line's end. Bytes and characters count alike
// here: every byte before a compile error is plain ASCII, since any other is an error.
int64_t TypedPosition(std::string_view line, const TStripped& s, int32_t pos) {
  if (pos < 1 || static_cast<size_t>(pos) > s.Origin.size()) {
    return static_cast<int64_t>(line.size()) + 1;
  }
  return static_cast<int64_t>(s.Origin[static_cast<size_t>(pos) - 1]) + 1;
}

std::string_view Trimmed(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The two lines the step writes after an uneven division.
bool IsRemark(std::string_view line) {
  const std::string_view t = Trimmed(line);
  return t == kUnevenDivision1 || t == kUnevenDivision2;
}

// --- Code ---------------------------------------------------------------------------------

// Compiles term with a code area large enough for any term of its length (a constant
// takes five bytes and at least one character), so that a long line is judged by its whole
// listing rather than refused for the window's 1024-byte area.
void CompileWhole(std::string_view term, std::string_view var1, std::string_view var2,
                  TCompileResult& result) {
  const size_t need = 5 * term.size() + 16;
  if (result.CodeBuffer.size() < need) result.CodeBuffer.resize(need);
  result.Listing.Clear();
  // At most two entries per character and the "Stop": reserved, the listing never moves
  // while it grows (the results are reused from line to line).
  result.Listing.Entries.reserve(2 * term.size() + 1);
  Compile(term, var1, var2, result,
          static_cast<int32_t>(std::min<size_t>(need, std::numeric_limits<int32_t>::max())));
}

bool SameEntry(const TListingEntry& a, const TListingEntry& b) {
  return a.IsConst == b.IsConst && (a.IsConst ? a.Value == b.Value : a.Op == b.Op);
}

bool UsesVariables(const TListing& listing) {
  return std::any_of(listing.Entries.begin(), listing.Entries.end(), [](const TListingEntry& e) {
    return !e.IsConst && (e.Op == opLoadVar1 || e.Op == opLoadVar2);
  });
}

// The value of a term in exact arithmetic (division truncated toward zero), or why it has
// none. Beyond 64 bits it is unknown rather than wrong.
struct TExact {
  enum TState : uint8_t { Number, DivisionByZero, Unknown } State = Number;
  int64_t Value = 0;
  bool operator==(const TExact&) const = default;
};

TExact Combine(uint8_t op, TExact a, TExact b) {
  if (a.State == TExact::DivisionByZero || b.State == TExact::DivisionByZero) {
    return {TExact::DivisionByZero};
  }
  if (a.State == TExact::Unknown || b.State == TExact::Unknown) return {TExact::Unknown};
  TExact r;
  bool overflow = false;
  switch (op) {
    case opAdd:
      overflow = __builtin_add_overflow(a.Value, b.Value, &r.Value);
      break;
    case opSub:
      overflow = __builtin_sub_overflow(a.Value, b.Value, &r.Value);
      break;
    case opMul:
      overflow = __builtin_mul_overflow(a.Value, b.Value, &r.Value);
      break;
    case opDiv:
      if (b.Value == 0) return {TExact::DivisionByZero};
      overflow = a.Value == std::numeric_limits<int64_t>::min() && b.Value == -1;
      if (!overflow) r.Value = a.Value / b.Value;
      break;
    case opNeg:
    case opAbs:
      overflow = a.Value == std::numeric_limits<int64_t>::min();
      if (!overflow) r.Value = op == opNeg || a.Value < 0 ? -a.Value : a.Value;
      break;
    default:
      return {TExact::Unknown};
  }
  return overflow ? TExact{TExact::Unknown} : r;
}

TExact ExactValue(const TListing& listing, int64_t x, int64_t y, std::vector<TExact>& stack) {
  stack.clear();
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& e = listing[i];
    if (e.IsConst) {
      stack.push_back({TExact::Number, e.Value});
      continue;
    }
    switch (e.Op) {
      case opPush:
        break;  // its constant is the next entry
      case opLoadVar1:
        stack.push_back({TExact::Number, x});
        break;
      case opLoadVar2:
        stack.push_back({TExact::Number, y});
        break;
      case opNeg:
      case opAbs:
        if (stack.empty()) return {TExact::Unknown};
        stack.back() = Combine(e.Op, stack.back(), TExact{});
        break;
      case opStop:
        return stack.size() == 1 ? stack.back() : TExact{TExact::Unknown};
      default: {
        if (stack.size() < 2) return {TExact::Unknown};
        const TExact b = stack.back();
        stack.pop_back();
        stack.back() = Combine(e.Op, stack.back(), b);
      }
    }
  }
  return {TExact::Unknown};
}

// The values of the variables at which two terms are compared: x = y = 0 and a few
// pairs that are unlikely to meet by chance.
constexpr std::array<std::array<int64_t, 2>, 4> kVariablePairs = {
    {{0, 0}, {3, -7}, {-5, 11}, {13, 2}}};

// --- The previous term, as one click of the step button sees it ---------------------------

// What one click computes on a term compiled from Text into Listing: the ready operations
// with their values (up to the first that cannot be computed), and the term it writes back.
struct TView {
  const std::string* Text = nullptr;
  const TListing* Listing = nullptr;
  std::vector<TComputedOperation> Ready;
  std::optional<size_t> FaultAt;
  std::string FaultMessage;
  // The term the click writes back, and the same as the next click records it in the step
  // display (that one writes a negated number «-(6)» as the number «-6»).
  std::string WrittenBack;
  std::string Recorded;
};

struct TTerm {
  std::string Text;  // the line, blanks removed
  TCompileResult Own;

  bool SingleInteger = false;  // as the step tells it
  int32_t IntegerValue = 0;
  // A click on the term first normalises it into CurrentTerm; the line as it stands
  // (a line the step wrote was normalised already) and CurrentTerm may differ in code
  // where a negated number becomes a negative one. Both count.
  std::string CurrentTerm;
  TCompileResult Clicked;
  TView OwnView;
  TView ClickedView;

  bool Rewritten() const { return CurrentTerm != Text; }
  // The view of a click on the term: what the step button would do with it.
  const TView& Click() const { return Rewritten() ? ClickedView : OwnView; }
};

// The step's own computation on compiled, the compile of text: Simplify gives each ready
// operation's value or fault and the term the click writes back. bracketed is the term as
// typed after BracketFirstNegative, which the click shows when it computes nothing.
void ComputeView(TView& view, const std::string& text, const TCompileResult& compiled,
                 const std::string& bracketed) {
  view.Text = &text;
  view.Listing = &compiled.Listing;
  view.Ready.clear();
  view.FaultAt.reset();
  view.FaultMessage.clear();
  const TSimplification simplification = Simplify(compiled, text, bracketed, &view.Ready);
  if (!simplification.Fault.empty()) {
    view.FaultAt = view.Ready.size() - 1;
    view.FaultMessage = simplification.Fault;
    return;
  }
  view.WrittenBack = simplification.Term;
  view.Recorded = RecordedTerm(view.WrittenBack);
}

// The first of the listing entries that a ready operation stands for (its last is At).
int32_t FirstEntry(const TListing& listing, const TComputedOperation& ready) {
  switch (ready.Op.Kind) {
    case TReadyKind::Binary:
      return ready.At - 4;
    case TReadyKind::LonePush:
      return ready.At - 1;
    default:
      return listing[ready.At].UnitFirst;
  }
}

// Whether the step takes text, clicked, for a single integer (and is done with it).
bool TakenForInteger(const std::string& text, std::string& currentTerm, int32_t& value) {
  currentTerm = RecordedTerm(text);
  return IsSingleInteger(currentTerm, value);
}

bool TakenForInteger(const std::string& text) {
  std::string currentTerm;
  int32_t value = 0;
  return TakenForInteger(text, currentTerm, value);
}

void ClickOn(TTerm& t, std::string_view var1, std::string_view var2) {
  t.SingleInteger = TakenForInteger(t.Text, t.CurrentTerm, t.IntegerValue);
  if (t.SingleInteger) return;
  const std::string bracketed = BracketFirstNegative(t.Text);
  ComputeView(t.OwnView, t.Text, t.Own, bracketed);
  if (t.Rewritten()) {
    CompileWhole(t.CurrentTerm, var1, var2, t.Clicked);
    ComputeView(t.ClickedView, t.CurrentTerm, t.Clicked, bracketed);
  }
}

// The text of ready operation i of view as its term writes it.
std::string OperationText(const TView& view, size_t i) {
  const TSpan span = view.Ready[i].Op.Span;
  const std::string& text = *view.Text;
  if (span.First < 1 || span.Last < span.First || static_cast<size_t>(span.Last) > text.size()) {
    return text;
  }
  return text.substr(static_cast<size_t>(span.First) - 1,
                     static_cast<size_t>(span.Last - span.First) + 1);
}

// --- Comparing a line with the previous term ----------------------------------------------

struct TReplacement {
  size_t Ready = 0;
  int32_t Given = 0;
};

// Whether line's code is that of view's term with some of its ready operations replaced
// by numbers, and which. One pass from the end: there an operation's last entry comes
// first, and the line shows at once whether it kept the operation (an operator) or put a
// number in its place (a constant). A number put in place of a negated operation may
// carry the minus sign: «-ABS(6)» becomes «-6», as the step itself writes it.
bool MatchReplacing(const TView& view, const TListing& line, std::vector<TReplacement>& replaced) {
  replaced.clear();
  const TListing& term = *view.Listing;
  int32_t j = term.Count() - 1;
  int32_t k = line.Count() - 1;
  size_t next = view.Ready.size();
  while (j >= 0) {
    if (k < 0) return false;
    const bool negated = next > 0 && view.Ready[next - 1].At == j - 1 && !term[j].IsConst &&
                         term[j].Op == opNeg && line[k].IsConst &&
                         line[k].Value != std::numeric_limits<int32_t>::min();
    if (negated || (next > 0 && view.Ready[next - 1].At == j)) {
      const TComputedOperation& r = view.Ready[--next];
      const int32_t first = FirstEntry(term, r);
      if (line[k].IsConst) {
        replaced.push_back({next, negated ? -line[k].Value : line[k].Value});
        k -= 2;
      } else {
        for (int32_t i = r.At; i >= first; --i, --k) {
          if (k < 0 || !SameEntry(term[i], line[k])) return false;
        }
      }
      j = first - 1;
      continue;
    }
    if (!SameEntry(term[j], line[k])) return false;
    --j;
    --k;
  }
  std::reverse(replaced.begin(), replaced.end());
  return k == -1;
}

// A piece of term text for naming a rule: a number, a name or an operator; brackets only
// mark the piece that follows them.
struct TToken {
  std::string_view Text;
  bool AfterBracket = false;
  bool Unary = false;  // a "-" that is a sign
};

std::vector<TToken> Tokens(std::string_view text) {
  std::vector<TToken> tokens;
  bool bracket = false;
  bool operandExpected = true;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsBracket(c)) {
      bracket = true;
      operandExpected = c == '(';
      ++i;
      continue;
    }
    size_t end = i + 1;
    const bool isOperator = IsOperator(c);
    if (!isOperator) {
      while (end < text.size() && !IsOperatorOrBracket(text[end]))
        ++end;
    }
    tokens.push_back({text.substr(i, end - i), bracket, isOperator && operandExpected});
    operandExpected = isOperator;
    bracket = false;
    i = end;
  }
  return tokens;
}

int Precedence(std::string_view op) {
  return OperatorOf(op[0])->Rank;
}

bool IsBinaryOperator(const TToken& t) {
  return t.Text.size() == 1 && IsOperatorOrBracket(t.Text[0]) && !t.Unary;
}

bool IsNumber(const TToken& t, int64_t& value) {
  if (t.Text.empty() || !IsDigit(t.Text[0])) return false;
  const TScanResult r = ScanInteger(t.Text);
  value = r.Value;
  return r.Stop == 0;
}

// The operation a∘b that tokens p[i], p[i + 1], p[i + 2] write, when it is two numbers and a
// two-operand operator and its value is given; the rule that kept it from being ready.
std::optional<std::string> NamedOrder(const std::vector<TToken>& p, size_t i, int64_t given) {
  const TToken& left = p[i];
  const TToken& op = p[i + 1];
  const TToken& right = p[i + 2];
  int64_t a = 0;
  int64_t b = 0;
  if (!IsNumber(left, a) || !IsBinaryOperator(op) || !IsNumber(right, b) ||
      (i > 0 && p[i - 1].Unary)) {
    return std::nullopt;
  }
  const uint8_t code = OperatorOf(op.Text[0])->Opcode;
  if (Combine(code, {TExact::Number, a}, {TExact::Number, b}) != TExact{TExact::Number, given}) {
    return std::nullopt;
  }
  const std::string operation =
      std::string(left.Text) + std::string(op.Text) + std::string(right.Text);
  // A bracket between the two numbers: the learner reached into it.
  if (op.AfterBracket || right.AfterBracket) {
    return texts::Order(operation, texts::TRule::BracketsFirst);
  }
  // Otherwise a neighbour binds one of the numbers first: a stronger operator after it, or
  // one before it that is stronger or, being as strong, comes first.
  const int precedence = Precedence(op.Text);
  if (i + 3 < p.size() && !p[i + 3].AfterBracket && IsBinaryOperator(p[i + 3]) &&
      Precedence(p[i + 3].Text) > precedence) {
    return texts::Order(operation, texts::TRule::PointBeforeLine);
  }
  if (i > 0 && !left.AfterBracket && IsBinaryOperator(p[i - 1])) {
    const int before = Precedence(p[i - 1].Text);
    if (before > precedence) return texts::Order(operation, texts::TRule::PointBeforeLine);
    if (before == precedence) return texts::Order(operation, texts::TRule::LeftToRight);
  }
  return std::nullopt;
}

// When the line is the previous term with one "a∘b" replaced by its value, where a∘b was no
// ready operation, the message that names it and the rule it broke; otherwise the general
// one. Linear: the place of a∘b lies between the two lists' common prefix and suffix.
std::string OrderMessage(std::string_view before, std::string_view after) {
  const std::vector<TToken> p = Tokens(before);
  const std::vector<TToken> l = Tokens(after);
  if (l.empty() || p.size() != l.size() + 2) return texts::kOrderUnnamed;
  size_t prefix = 0;
  while (prefix < l.size() && p[prefix].Text == l[prefix].Text)
    ++prefix;
  size_t suffix = 0;
  while (suffix < l.size() && p[p.size() - 1 - suffix].Text == l[l.size() - 1 - suffix].Text)
    ++suffix;
  // a∘b stands at i in the term and its value at i in the line: p[0, i) = l[0, i) and
  // p[i + 3, end) = l[i + 1, end).
  const size_t from = l.size() - 1 > suffix ? l.size() - 1 - suffix : 0;
  for (size_t i = from; i <= std::min(prefix, l.size() - 1); ++i) {
    int64_t given = 0;
    if (!IsNumber(l[i], given)) continue;
    if (std::optional<std::string> message = NamedOrder(p, i, given)) return *message;
  }
  return texts::kOrderUnnamed;
}

struct TContext {
  std::string_view Var1;
  std::string_view Var2;
  std::vector<TExact>& Stack;
  std::vector<TReplacement>& Replaced;
};

// Judges a line that is a term against the previous term (rows after-end, fault and
// not-a-term are settled by the caller).
TLineVerdict JudgeTerm(const TTerm& previous, const TTerm& line, TContext& c) {
  TLineVerdict v;
  const TListing& listing = line.Own.Listing;
  const std::array<const TView*, 2> views = {
      &previous.OwnView, previous.Rewritten() ? &previous.ClickedView : nullptr};
  // The step's own line, as the click writes it back or as the next click records it.
  for (const TView* view : views) {
    if (view && !view->FaultAt && (line.Text == view->WrittenBack || line.Text == view->Recorded)) {
      v.Kind = TLineKind::Step;
      return v;
    }
  }
  // Each view that the line matches gives a verdict; the first row of the table decides.
  std::optional<TLineVerdict> best;
  const auto rank = [](const TLineVerdict& x) {
    return x.Kind == TLineKind::Step             ? 0
           : x.Kind == TLineKind::Partial        ? 1
           : x.Reason == TWrongReason::Unchanged ? 2
                                                 : 3;
  };
  for (const TView* view : views) {
    if (!view || !MatchReplacing(*view, listing, c.Replaced)) continue;
    TLineVerdict u;
    const auto wrong = std::find_if(c.Replaced.begin(), c.Replaced.end(), [&](const auto& r) {
      return r.Given != view->Ready[r.Ready].Evaluation.Value;
    });
    if (wrong != c.Replaced.end()) {
      u.Kind = TLineKind::Wrong;
      u.Reason = TWrongReason::Value;
      u.Operation = OperationText(*view, wrong->Ready);
      u.Expected = view->Ready[wrong->Ready].Evaluation.Value;
      u.Given = wrong->Given;
      u.Message = texts::Value(u.Operation, u.Expected, u.Given);
    } else if (c.Replaced.size() == view->Ready.size() && !view->FaultAt) {
      // The same term as the one the click writes back: its code is the term's own with
      // every ready operation replaced by its value, which is what that text compiles to
      // (found so without compiling it: a long line costs one compile, not two).
      u.Kind = TLineKind::Step;
    } else if (!c.Replaced.empty()) {
      u.Kind = TLineKind::Partial;
    } else {
      u.Kind = TLineKind::Wrong;
      u.Reason = TWrongReason::Unchanged;
      u.Message = texts::kUnchanged;
    }
    if (!best || rank(u) < rank(*best)) best = std::move(u);
  }
  if (best) return *best;

  v.Kind = TLineKind::Wrong;
  const TListing& before = previous.Own.Listing;
  const bool variables = UsesVariables(before) || UsesVariables(listing);
  for (const auto& [x, y] : kVariablePairs) {
    const TExact was = ExactValue(before, x, y, c.Stack);
    const TExact is = ExactValue(listing, x, y, c.Stack);
    if (was == is && was.State != TExact::Unknown) {
      if (variables) continue;
      break;  // without variables one pair says all
    }
    v.Reason = TWrongReason::Changed;
    if (was.State == TExact::Number && is.State == TExact::Number) {
      v.Message = texts::Changed(was.Value, is.Value,
                                 variables ? texts::ForVariables(c.Var1, x, c.Var2, y) : "");
    } else {
      v.Message = texts::kChangedUnnamed;
    }
    return v;
  }
  v.Reason = TWrongReason::Order;
  v.Message = OrderMessage(previous.Text, line.Text);
  return v;
}

TLineVerdict Wrong(TWrongReason reason, std::string message) {
  TLineVerdict v;
  v.Kind = TLineKind::Wrong;
  v.Reason = reason;
  v.Message = std::move(message);
  return v;
}

std::string FaultMessage(const TTerm& term) {
  const TView& click = term.Click();
  return texts::Fault(OperationText(click, *click.FaultAt), click.FaultMessage);
}

}  // namespace

// The previous term and the line being judged, and the scratch of the comparisons. They
// trade places by pointer, since the views point into their own term.
struct TStepChecker::TMemory {
  std::array<TTerm, 2> Terms;
  std::vector<TExact> Stack;
  std::vector<TReplacement> Replaced;
};

TStepChecker::TStepChecker() : Memory(std::make_unique<TMemory>()) {}
TStepChecker::~TStepChecker() = default;

// Checks lines [first, end) of the display, a block.
void TStepChecker::CheckLines(const std::vector<std::string>& lines, size_t first, size_t end,
                              std::string_view var1, std::string_view var2, TBlockCheck& check) {
  TContext context{var1, var2, Memory->Stack, Memory->Replaced};
  std::array<TTerm, 2>& terms = Memory->Terms;
  TTerm* previous = nullptr;
  TTerm* line = &terms[0];
  for (size_t i = first; i < end; ++i) {
    TLineVerdict& v = check.Verdicts.emplace_back();
    if (check.FirstWrong) continue;  // unchecked
    if (IsRemark(lines[i])) {
      v.Kind = TLineKind::Remark;
      continue;
    }
    if (previous && previous->SingleInteger) {
      v = Wrong(TWrongReason::AfterEnd, texts::kAfterEnd);
    } else if (previous && previous->Click().FaultAt) {
      v = Wrong(TWrongReason::Fault, FaultMessage(*previous));
    } else {
      const TStripped stripped = RemoveBlanks(lines[i]);
      line->Text = stripped.Text;
      CompileWhole(line->Text, var1, var2, line->Own);
      // A task that the step takes for a single integer is one, even where the compiler
      // would refuse it («+20», «$1F»): the step is done with it at once.
      if (line->Own.ErrorKind != TCompileError::None &&
          !(!previous && TakenForInteger(line->Text))) {
        v = Wrong(TWrongReason::NotATerm,
                  texts::NotATerm(TypedPosition(lines[i], stripped, line->Own.ErrorPos),
                                  ErrorText(line->Own.ErrorKind)));
      } else if (!previous) {
        v.Kind = TLineKind::Task;
        check.Task = line->Text;
      } else {
        v = JudgeTerm(*previous, *line, context);
      }
    }
    if (v.Kind == TLineKind::Wrong) {
      check.FirstWrong = i;
      continue;
    }
    if (v.Kind != TLineKind::Task) ++check.Steps;
    ClickOn(*line, var1, var2);
    previous = line;
    line = line == &terms[0] ? &terms[1] : &terms[0];
  }

  if (check.FirstWrong) {
    check.Warning = true;
    check.Message = check.Verdicts[*check.FirstWrong - first].Message;
  } else if (!previous) {
    check.Message = texts::kNothingToCheck;
  } else if (previous->SingleInteger) {
    check.Finished = true;
    check.Result = DecimalText(previous->IntegerValue);
    check.Message = texts::Finished(check.Result, check.Steps);
  } else if (previous->Click().FaultAt) {
    check.Message = texts::RightSoFarButStuck(FaultMessage(*previous));
  } else {
    check.Message = texts::NextStep(previous->Click().Ready.size());
  }
}

const char* KindName(TLineKind kind) {
  static constexpr std::array<const char*, 8> kNames = {"task",  "step",      "partial", "remark",
                                                        "wrong", "unchecked", "rewrite", "shown"};
  return kNames[static_cast<size_t>(kind)];
}

const char* ReasonName(TWrongReason reason) {
  static constexpr std::array<const char*, 8> kNames = {
      "", "not-a-term", "unchanged", "value", "fault", "after-end", "order", "changed"};
  return kNames[static_cast<size_t>(reason)];
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

TBlockCheck CheckBlockAt(const std::vector<std::string>& lines, size_t caretLine,
                         std::string_view var1, std::string_view var2) {
  TStepChecker checker;
  return checker.CheckBlockAt(lines, caretLine, var1, var2);
}

TBlockCheck CheckBlockAt(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                         size_t caretLine, std::string_view var1, std::string_view var2) {
  TStepChecker checker;
  return checker.CheckBlockAt(lines, roles, caretLine, var1, var2);
}

// Roles are not read yet: every line counts as the learner's.
TBlockCheck TStepChecker::CheckBlockAt(const std::vector<std::string>& lines,
                                       const std::vector<TLineRole>& /*roles*/, size_t caretLine,
                                       std::string_view var1, std::string_view var2) {
  return CheckBlockAt(lines, caretLine, var1, var2);
}

TBlockCheck TStepChecker::CheckBlockAt(const std::vector<std::string>& lines, size_t caretLine,
                                       std::string_view var1, std::string_view var2) {
  TBlockCheck check;
  size_t last = std::min(caretLine, lines.size());  // one past the block's last line
  if (last < lines.size() && !IsBlankLine(lines[last])) {
    ++last;
    while (last < lines.size() && !IsBlankLine(lines[last]))
      ++last;
  } else {
    // On an empty line: the block above it.
    while (last > 0 && IsBlankLine(lines[last - 1]))
      --last;
  }
  size_t first = last;
  while (first > 0 && !IsBlankLine(lines[first - 1]))
    --first;
  check.First = first;
  CheckLines(lines, first, last, var1, var2, check);
  return check;
}

}  // namespace kalvora
