// The judgement of one line L against the term P above it. Both are normalised first
// (check_text.h). The working term C is what one click of the step records for P,
// StripNumberBrackets(BracketFirstNegative(P)); its ready operations are the ones that click
// computes, and W is what the click writes back into the term field. The operations of a
// term are its two-operand operators and ABS (a negation does not count). Operations are
// quoted as the line above was typed: its own signs, blanks and brackets. The first rule
// that applies decides:
//   0. L cannot be read: longer than kLongestLine, too-long; holding a NUL byte, not-a-term.
//   1. P is done (its canonical form is a number): L written as that number in decimal
//      (digits with only "-", "(" and ")" around them) is a rewrite, anything else after-end.
//   2. A ready operation of C faults: fault.
//   3. L does not compile: not-a-term.
//   4. L is P's text: unchanged.
//   5. L is W (its text, or the same canonical form): step.
//   6. L is C with ready operations replaced by their right values: partial.
//   7. L has C's canonical form: rewrite.
//   8. Punkt vor Strich: for the leftmost pair «a o b» of P's text that waits for a
//      neighbour ranking higher than o, L has the canonical form of P's text with the pair
//      replaced by a number and ready operations elsewhere by their right values (whatever
//      the value), or L is a number other than P's value that is the value of P with the
//      pair in brackets: order.
//   9. L's canonical form is P's or W's with the sign of one sub-term turned: sign.
//  10. Von links nach rechts: L's value is not P's, and rule 8's test holds for a pair that
//      waits only for a neighbour of its own rank: order.
//  11. L is C with ready operations replaced by numbers, one wrong: value.
//  12. L has P's value: right, by its operations against W's and P's: fewer than W's ahead,
//      as many step, fewer than P's partial, else rewrite.
//  13. Otherwise: changed.
#include "check/check.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "check/check_messages.h"
#include "check/check_terms.h"
#include "check/check_text.h"
#include "check/text_lines.h"
#include "engine/char_class.h"
#include "engine/operators.h"
#include "engine/term_engine.h"
#include "step/calc_step.h"

namespace kalvora {

namespace {

// The points at which two terms are compared by value: (var1, var2).
constexpr std::array<std::array<int64_t, 2>, 5> kValuePoints = {
    {{0, 0}, {3, 5}, {-7, 2}, {11, -13}, {-4, 9}}};
using TValues = std::array<TExactValue, kValuePoints.size()>;

// A term that compiled, as far as the rules of a later line need it: the compiled listings
// themselves are dropped, a long line's listing takes tens of megabytes.
struct TTerm {
  std::string Text;  // normalised
  TTree Canonical;
  TValues Values;
  bool Done = false;
  int64_t Number = 0;      // when done
  int32_t Operations = 0;  // two-operand operators and ABS

  // The step's view, made once the term is judged right (Prepare).
  TStepView View;
  TTree Tree;  // C's compiled tree, its ready operations marked
  TTree WrittenCanonical;
  std::vector<int32_t> WrittenOrigin;  // of each node of WrittenCanonical, its node of Tree
  TTree WorkingCanonical;              // C's canonical form: P's, with the nodes of Tree
  std::vector<int32_t> WorkingOrigin;
  std::vector<TSpan> Spans;  // where each node of Tree stands in C
  int32_t WrittenOperations = 0;

  // The line as typed and where each byte of Text comes from in it, to quote the line.
  std::string Typed;
  std::vector<size_t> Origin;
};

// The memory one check reuses from line to line.
struct TScratch {
  TCompileResult Compiled;
  TNormalisedLine Line;
  std::vector<TExactValue> Values;
  std::vector<std::pair<int32_t, int32_t>> Pairs;
  TPlacementMatch Placement;
  // P with a pair replaced, for rules 8 and 10.
  std::string TrialText;
  TCompileResult Trial;
  TStepView TrialView;
  std::vector<TComputedOperation> TrialReady;
  TTree TrialTree;
  TPlacementMatch TrialMatch;
};

TValues ValuesOf(const TListing& listing, TScratch& s) {
  TValues values;
  for (size_t i = 0; i < kValuePoints.size(); ++i) {
    values[i] = ExactValue(listing, kValuePoints[i][0], kValuePoints[i][1], s.Values);
  }
  return values;
}

// Reads a compiled line into term: its canonical form, whether it is done, its values.
void ReadCompiled(const TCompileResult& compiled, TScratch& s, TTerm& term) {
  CanonicalTree(compiled.Listing, term.Canonical);
  term.Done = IsNumber(term.Canonical, term.Number);
  term.Operations = CountOperations(compiled.Listing);
  term.Values = ValuesOf(compiled.Listing, s);
}

// The step's view of a term judged right: C, its ready operations, the click's W. Called
// right after the term's own line was compiled into s.Compiled.
void Prepare(TTerm& term, std::string_view var1, std::string_view var2, TScratch& s) {
  // Emptied, not released: the next line needs the same room again.
  term.View.Ready.clear();
  term.View.FaultAt.reset();
  term.View.Written.clear();
  term.Tree.Nodes.clear();
  term.Tree.Root = -1;
  term.WrittenCanonical.Nodes.clear();
  term.WrittenCanonical.Root = -1;
  term.WorkingCanonical.Nodes.clear();
  term.WorkingCanonical.Root = -1;
  if (term.Done) return;
  ViewStep(term.Text, var1, var2, true, s.Compiled, term.View);
  if (term.View.FaultAt || s.Compiled.ErrorKind != TCompileError::None) return;
  // W is read off C's compile with the ready operations as their values, not compiled
  // again: the same tree, as the click writes W from C.
  const TListing& listing = s.Compiled.Listing;
  CompiledTree(listing, term.View.Ready, term.Tree);
  CanonicalWithOrigins(listing, &term.View.Ready, term.WrittenCanonical, term.WrittenOrigin);
  CanonicalWithOrigins(listing, nullptr, term.WorkingCanonical, term.WorkingOrigin);
  NodeSpans(listing, term.View.Working, term.Spans);
  term.WrittenOperations = CountOperations(listing);
  for (const TComputedOperation& ready : term.View.Ready) {
    if (ready.Op.Kind == TReadyKind::Binary || ready.Op.Kind == TReadyKind::Absolute) {
      --term.WrittenOperations;
    }
  }
}

// Quotes span (counted from 1) of P's working term as P was typed.
std::string QuoteWorking(const TTerm& p, TSpan span) {
  TNormalisedLine normalised;
  normalised.Text = p.Text;
  normalised.Origin = p.Origin;
  return TypedSpan(p.Typed, normalised, p.View.Working, span);
}

TLineVerdict Wrong(TWrongReason reason, std::string message) {
  TLineVerdict v;
  v.Kind = TLineKind::Wrong;
  v.Reason = reason;
  v.Message = std::move(message);
  return v;
}

TLineVerdict Right(TLineKind kind) {
  TLineVerdict v;
  v.Kind = kind;
  return v;
}

// --- Rule 1 ---------------------------------------------------------------------------------

// Digits with only "-", "(" and ")" around them.
bool WrittenAsDecimal(std::string_view text) {
  const size_t first = text.find_first_of("0123456789");
  if (first == std::string_view::npos) return false;
  size_t end = first;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  const auto framing = [](std::string_view part) {
    return part.find_first_not_of("-()") == std::string_view::npos;
  };
  return framing(text.substr(0, first)) && framing(text.substr(end));
}

// --- Rules 8 and 10: a pair computed before its neighbour ------------------------------------

// The work, in bytes of P compiled again, that rules 8 and 10 may spend on one line: each
// pair tried compiles P with the pair replaced. Beyond it only a pair that spans every
// place where L's text differs from P's is tried: a long line whose only change is a pair
// done early is still named, while one with many pairs and changes elsewhere falls to the
// later rules (a mistake still, but unnamed).
constexpr size_t kPairWork = size_t{1} << 20;

// A positive number that P's text does not hold, to stand for the pair: the compiled tree
// finds it by its value. One of 1 to (numbers in P) + 1 is free.
int32_t FreeNumber(std::string_view text) {
  std::vector<bool> used(text.size() + 2, false);
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    size_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (value < used.size()) value = value * 10 + static_cast<size_t>(text[i] - '0');
    }
    if (value < used.size()) used[value] = true;
  }
  size_t free = 1;
  while (used[free])
    ++free;
  return static_cast<int32_t>(free);
}

// Whether the ready operation reads listing entry at.
bool Reads(const TComputedOperation& ready, int32_t at) {
  switch (ready.Op.Kind) {
    case TReadyKind::LonePush:
      return ready.At == at;
    case TReadyKind::Binary:
      return ready.At - 1 == at || ready.At - 3 == at;
    default:
      return ready.At - 1 == at;
  }
}

// Rule 8's first form for pair: L is P's text with the pair replaced by a number and ready
// operations that do not read it replaced by their right values.
bool PairReplaced(const TTerm& l, std::string_view var1, std::string_view var2, int32_t number,
                  TScratch& s) {
  ViewStep(s.TrialText, var1, var2, false, s.Trial, s.TrialView);
  if (s.Trial.ErrorKind != TCompileError::None) return false;
  const TListing& listing = s.Trial.Listing;
  int32_t at = -1;
  for (int32_t i = 0; i < listing.Count() && at < 0; ++i) {
    if (listing[i].IsConst && listing[i].Value == number) at = i;
  }
  if (at < 0) return false;
  s.TrialReady.clear();
  std::optional<size_t> free;
  for (const TComputedOperation& ready : s.TrialView.Ready) {
    if (!ready.Evaluation.Fault.empty() || Reads(ready, at)) continue;
    if (!free && ready.At > at) {
      free = s.TrialReady.size();
      s.TrialReady.push_back({at, {}, {}});
    }
    s.TrialReady.push_back(ready);
  }
  if (!free) {
    free = s.TrialReady.size();
    s.TrialReady.push_back({at, {}, {}});
  }
  CompiledTree(listing, s.TrialReady, s.TrialTree);
  MatchPlacement(s.TrialTree, s.TrialReady, l.Canonical, s.TrialMatch, free);
  return s.TrialMatch.Result == TPlacement::Right;
}

bool SameValues(const TValues& a, const TValues& b);

// The leftmost pair of P's text waiting for a higher neighbour (pointBeforeLine) or only
// for one of its own rank, that L computed: rule 8's first form, or its second (L a number
// other than P's value, the value of P with the pair in brackets).
std::optional<TWaitingPair> ComputedPair(const TTerm& p, const TTerm& l, bool pointBeforeLine,
                                         bool sameValue, std::string_view var1,
                                         std::string_view var2, TScratch& s) {
  const std::string& text = p.Text;
  // The pair's operation is gone from L; ready operations may be gone too.
  const bool replaced = l.Operations < p.Operations;
  const bool bracketed = l.Done && !sameValue;
  if (!replaced && !bracketed) return std::nullopt;
  const int32_t number = replaced ? FreeNumber(text) : 0;
  const std::string_view line = l.Text;
  size_t prefix = 0;
  while (prefix < text.size() && prefix < line.size() && text[prefix] == line[prefix])
    ++prefix;
  size_t suffix = 0;
  while (suffix < text.size() && suffix < line.size() &&
         text[text.size() - 1 - suffix] == line[line.size() - 1 - suffix])
    ++suffix;
  size_t work = 0;
  for (size_t op = 1; op + 1 < text.size(); ++op) {
    if (!IsOperator(text[op]) || !IsDigit(text[op - 1])) continue;
    const std::optional<TWaitingPair> pair = WaitingPair(text, op);
    if (!pair || pair->PointBeforeLine != pointBeforeLine) continue;
    const bool spans = pair->First <= prefix && text.size() - pair->End <= suffix;
    if (!spans && work > 0 && work + text.size() > kPairWork) continue;
    work += text.size();
    const std::string_view before = std::string_view(text).substr(0, pair->First);
    const std::string_view after = std::string_view(text).substr(pair->End);
    if (replaced) {
      s.TrialText.assign(before);
      s.TrialText += std::to_string(number);
      s.TrialText += after;
      if (PairReplaced(l, var1, var2, number, s)) return pair;
    }
    if (bracketed) {
      s.TrialText.assign(before);
      s.TrialText += '(';
      s.TrialText += std::string_view(text).substr(pair->First, pair->End - pair->First);
      s.TrialText += ')';
      s.TrialText += after;
      CompileWhole(s.TrialText, var1, var2, s.Trial);
      if (s.Trial.ErrorKind == TCompileError::None &&
          SameValues(ValuesOf(s.Trial.Listing, s), l.Values)) {
        return pair;
      }
    }
  }
  return std::nullopt;
}

// --- Same value -----------------------------------------------------------------------------

// Equal wherever both can be computed, and somewhere at least: a value beyond 64 bits or a
// division by zero on both sides leaves a point out; a division by zero on one side only
// makes the terms differ.
bool SameValues(const TValues& p, const TValues& l) {
  bool compared = false;
  for (size_t i = 0; i < kValuePoints.size(); ++i) {
    const TExactValue a = p[i];
    const TExactValue b = l[i];
    if (a.State == TExactValue::Overflow || b.State == TExactValue::Overflow) continue;
    const bool zeroA = a.State == TExactValue::DivisionByZero;
    const bool zeroB = b.State == TExactValue::DivisionByZero;
    if (zeroA && zeroB) continue;
    if (zeroA || zeroB || a.Value != b.Value) return false;
    compared = true;
  }
  return compared;
}

// --- The judges -----------------------------------------------------------------------------

// Rule 1, after P is done.
TLineVerdict JudgeAfterEnd(const TTerm& p, const TTerm& l, bool compiles) {
  int64_t number = 0;
  if (compiles && WrittenAsDecimal(l.Text) && IsNumber(l.Canonical, number) && number == p.Number) {
    return Right(TLineKind::Rewrite);
  }
  return Wrong(TWrongReason::AfterEnd, texts::kAfterEnd);
}

// Rules 6, 7 and 11: L against C with ready operations replaced. Rules 8 to 10 stand
// between 7 and 11, so a wrong replacement is returned for the caller to weigh.
std::optional<TLineVerdict> JudgePlacement(const TTerm& p, const TTerm& l, TScratch& s,
                                           std::optional<TLineVerdict>& value) {
  MatchPlacement(p.Tree, p.View.Ready, l.Canonical, s.Placement);
  const std::vector<TPlaced>& placed = s.Placement.Placed;
  if (s.Placement.Result == TPlacement::Right) {
    return Right(placed.empty() ? TLineKind::Rewrite : TLineKind::Partial);
  }
  if (s.Placement.Result != TPlacement::Wrong) return std::nullopt;
  for (const TPlaced& place : placed) {
    const TEvaluation& right = p.View.Ready[place.Ready].Evaluation;
    if (place.Given == right.Value) continue;
    if (place.Given < std::numeric_limits<int32_t>::min() ||
        place.Given > std::numeric_limits<int32_t>::max()) {
      break;
    }
    TLineVerdict v = Wrong(TWrongReason::Value, "");
    v.Operation = QuoteWorking(p, p.View.Ready[place.Ready].Op.Span);
    v.Expected = right.Value;
    v.Given = static_cast<int32_t>(place.Given);
    v.Message = texts::Value(v.Operation, v.Given);
    value = std::move(v);
    break;
  }
  return std::nullopt;
}

// Rules 8 and 10: a pair of either kind computed too early.
std::optional<TLineVerdict> JudgePair(const TTerm& p, const TTerm& l, bool pointBeforeLine,
                                      bool sameValue, std::string_view var1, std::string_view var2,
                                      TScratch& s) {
  const std::optional<TWaitingPair> pair =
      ComputedPair(p, l, pointBeforeLine, sameValue, var1, var2, s);
  if (!pair) return std::nullopt;
  const texts::TRule rule =
      pointBeforeLine ? texts::TRule::PointBeforeLine : texts::TRule::LeftToRight;
  TLineVerdict v = Wrong(TWrongReason::Order, "");
  v.Operation = TypedText(p.Typed, p.Origin, pair->First, pair->End);
  v.Rule = texts::RuleName(rule);
  v.Message = texts::Order(v.Operation, rule);
  return v;
}

// The nodes of a compiled tree above each, -1 at the root.
void Parents(const TTree& tree, std::vector<int32_t>& parent) {
  parent.assign(tree.Nodes.size(), -1);
  for (size_t i = 0; i < tree.Nodes.size(); ++i) {
    const TNode& n = tree.Nodes[i];
    if (n.Left >= 0) parent[static_cast<size_t>(n.Left)] = static_cast<int32_t>(i);
    if (n.Right >= 0) parent[static_cast<size_t>(n.Right)] = static_cast<int32_t>(i);
  }
}

// Beyond this many nodes the sign rule is not tried and such a line falls through to the
// value and changed rules: a mistake still, its sign unnamed. The walk itself is linear; the
// bound keeps the rule's extra work off the long lines whose every check must stay quick.
constexpr size_t kSignNodes = 10000;

// Rule 9. The operation named is C's node at the turned sign, or the one just above it
// when that node is a number, a variable or a signed number: the smallest operation of the
// line above that holds the sign.
std::optional<TLineVerdict> JudgeSign(const TTerm& p, const TTerm& l, TScratch& s) {
  if (l.Canonical.Nodes.size() > kSignNodes || p.Tree.Nodes.size() > kSignNodes) {
    return std::nullopt;
  }
  int32_t at = -1;
  bool second = false;
  int32_t node = -1;
  if (OneSignChanged(p.WorkingCanonical, l.Canonical, s.Pairs, at, second)) {
    node = p.WorkingOrigin[static_cast<size_t>(at)];
  } else if (OneSignChanged(p.WrittenCanonical, l.Canonical, s.Pairs, at, second)) {
    node = p.WrittenOrigin[static_cast<size_t>(at)];
  } else {
    return std::nullopt;
  }
  if (node < 0 || static_cast<size_t>(node) >= p.Tree.Nodes.size()) return std::nullopt;
  // A sum whose operator stayed and whose second operand's sign turned («5+3*(-4)» to
  // «5+3*4»): the operand holds the sign.
  const TNode& sum = p.Tree[node];
  if (second && (sum.Kind == TNodeKind::Add || sum.Kind == TNodeKind::Sub) && sum.Right >= 0) {
    node = sum.Right;
  }
  std::vector<int32_t> parent;
  Parents(p.Tree, parent);
  const auto plain = [&](int32_t i) {
    const TNode& n = p.Tree[i];
    if (n.Kind == TNodeKind::Neg) return p.Tree[n.Left].Left < 0;
    return n.Left < 0;
  };
  if (plain(node) && parent[static_cast<size_t>(node)] >= 0) {
    node = parent[static_cast<size_t>(node)];
  }
  if (static_cast<size_t>(node) >= p.Spans.size()) return std::nullopt;
  TLineVerdict v = Wrong(TWrongReason::Sign, "");
  v.Operation = QuoteWorking(p, p.Spans[static_cast<size_t>(node)]);
  v.Message = texts::Sign(v.Operation);
  return v;
}

// Rule 12: a right line, by its operations.
TLineVerdict Equal(const TTerm& p, const TTerm& l) {
  if (l.Operations < p.WrittenOperations) return Right(TLineKind::Ahead);
  if (l.Operations == p.WrittenOperations) return Right(TLineKind::Step);
  if (l.Operations < p.Operations) return Right(TLineKind::Partial);
  return Right(TLineKind::Rewrite);
}

// Rules 4 to 13, for a line that compiled after a term that is not done and has no fault.
TLineVerdict JudgeTerm(const TTerm& p, const TTerm& l, std::string_view var1, std::string_view var2,
                       TScratch& s) {
  if (l.Text == p.Text) return Wrong(TWrongReason::Unchanged, texts::kUnchanged);
  if (l.Text == p.View.Written || SameTree(l.Canonical, p.WrittenCanonical, s.Pairs)) {
    return Right(TLineKind::Step);
  }
  std::optional<TLineVerdict> value;
  if (std::optional<TLineVerdict> right = JudgePlacement(p, l, s, value)) return *right;
  const bool same = SameValues(p.Values, l.Values);
  if (auto order = JudgePair(p, l, true, same, var1, var2, s)) return *order;
  if (auto sign = JudgeSign(p, l, s)) return *sign;
  if (!same) {
    if (auto order = JudgePair(p, l, false, same, var1, var2, s)) return *order;
  }
  if (value) return *value;
  if (same) return Equal(p, l);
  return Wrong(TWrongReason::Changed, texts::kChanged);
}

std::string FaultMessage(const TTerm& term) {
  return texts::Fault(QuoteWorking(term, term.View.Ready[*term.View.FaultAt].Op.Span),
                      term.View.FaultMessage);
}

}  // namespace

namespace {

// Where a block stands while its lines are read.
struct TReading {
  TTerm* Previous = nullptr;
  TTerm* Line = nullptr;
  size_t PreviousLine = 0;
  bool TaskDone = false;
  int64_t TaskNumber = 0;    // when TaskDone: the task's number, whatever the program wrote below
  std::string WrongMessage;  // the first wrong line's
};

}  // namespace

// The previous term and the line being judged trade places, so that neither is copied.
struct TStepChecker::TMemory {
  std::array<TTerm, 2> Terms;
  TScratch Scratch;
  const TTerm* Last = nullptr;  // the last check's last right term, on LastLine
  size_t LastLine = 0;
  std::string_view LastTyped;

  // The block being read as a stream.
  std::string Var1;
  std::string Var2;
  TReading Reading;
  TBlockCheck Block;
  TLineVerdict Verdict;
  size_t Lines = 0;
};

TStepChecker::TStepChecker() : Memory(std::make_unique<TMemory>()) {}
TStepChecker::~TStepChecker() = default;

namespace {

// Normalises and compiles line into r.Line; false when it does not compile, with the
// compiler's error in s.Compiled.
bool ReadLine(std::string_view line, std::string_view var1, std::string_view var2, TScratch& s,
              TTerm& term) {
  NormaliseLine(line, s.Line);
  term.Text = s.Line.Text;
  CompileWhole(term.Text, var1, var2, s.Compiled);
  if (s.Compiled.ErrorKind != TCompileError::None) return false;
  ReadCompiled(s.Compiled, s, term);
  // Kept to quote the line once it is the term above; the scratch's is normalised afresh.
  std::swap(term.Origin, s.Line.Origin);
  return true;
}

TLineVerdict NotATerm(std::string_view line, const TScratch& s) {
  return Wrong(
      TWrongReason::NotATerm,
      texts::NotATerm(TypedPosition(line, s.Line, s.Compiled.ErrorPos), s.Compiled.ErrorKind));
}

// Rule 0: a line of length bytes (text may hold only its start) that is not read as a term.
// The compiler ends a term at a NUL byte, so a line holding one would be judged by what
// stands before it, and the rest of it silently dropped.
std::optional<TLineVerdict> Unreadable(std::string_view text, uint64_t length) {
  if (length > kLongestLine) return Wrong(TWrongReason::TooLong, texts::kTooLong);
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  return Wrong(TWrongReason::NotATerm, texts::StrayCharacter(CharacterPosition(text, nul)));
}

// The first line of a block. A task that the step takes for a single integer is one, even
// where the compiler would refuse it («+20»): the step is done with it at once.
TLineVerdict JudgeTask(std::string_view line, bool compiles, TScratch& s, TTerm& term) {
  if (!compiles) {
    int32_t value = 0;
    if (!IsSingleInteger(RecordedTerm(term.Text), value)) return NotATerm(line, s);
    term.Canonical = {};
    term.Done = true;
    term.Number = value;
  }
  return Right(TLineKind::Task);
}

// A line of the learner's after the term p.
TLineVerdict JudgeLine(std::string_view line, const TTerm& p, bool compiles, std::string_view var1,
                       std::string_view var2, TScratch& s, const TTerm& term) {
  if (p.Done) return JudgeAfterEnd(p, term, compiles);
  if (p.View.FaultAt) return Wrong(TWrongReason::Fault, FaultMessage(p));
  if (!compiles) return NotATerm(line, s);
  return JudgeTerm(p, term, var1, var2, s);
}

// Judges the block's next line, line i of the display, into v (fresh). length is the whole
// line's, more than text holds of a line too long to read.
void JudgeNext(std::string_view text, uint64_t length, TLineRole role, size_t i,
               std::string_view var1, std::string_view var2, TScratch& s,
               std::array<TTerm, 2>& terms, TReading& r, TBlockCheck& check, TLineVerdict& v) {
  if (role == TLineRole::Struck || IsBlankLine(text) || IsSkippedLine(text)) {
    v.Kind = TLineKind::Blank;
    return;
  }
  if (check.FirstWrong) return;  // unchecked
  if (IsRemark(text)) {
    v.Kind = TLineKind::Remark;
    return;
  }
  const std::optional<TLineVerdict> unreadable = Unreadable(text, length);
  const bool compiles = !unreadable && ReadLine(text, var1, var2, s, *r.Line);
  const bool shown = r.Previous && role == TLineRole::Shown;
  if (shown) {
    // The program's own line: not judged, but the next line is judged against it.
    v.Kind = TLineKind::Shown;
    check.Shown = true;
    if (!compiles) return;
  } else if (unreadable) {
    v = *unreadable;
    if (!r.Previous) check.GeneratedTask = role == TLineRole::Task;
  } else if (!r.Previous) {
    v = JudgeTask(text, compiles, s, *r.Line);
    check.Task = r.Line->Text;
    check.GeneratedTask = role == TLineRole::Task;
    r.TaskDone = v.Kind == TLineKind::Task && r.Line->Done;
    r.TaskNumber = r.Line->Number;
  } else {
    v = JudgeLine(text, *r.Previous, compiles, var1, var2, s, *r.Line);
  }
  if (v.Kind == TLineKind::Wrong) {
    check.FirstWrong = i;
    r.WrongMessage = v.Message;
    return;
  }
  if (v.Kind == TLineKind::Step || v.Kind == TLineKind::Partial || v.Kind == TLineKind::Ahead) {
    ++check.Steps;
  }
  check.Ahead = check.Ahead || v.Kind == TLineKind::Ahead;
  Prepare(*r.Line, var1, var2, s);
  r.Line->Typed.assign(text);
  r.PreviousLine = i;
  std::swap(r.Previous, r.Line);
  if (!r.Line) r.Line = &terms[1];
}

// The message box's text once every line is read.
void Summarise(const TReading& r, TBlockCheck& check) {
  const TTerm* last = r.Previous;
  if (check.FirstWrong) {
    check.Warning = true;
    check.Message = r.WrongMessage;
  } else if (!last) {
    check.Message = texts::kNothingToCheck;
  } else if (r.TaskDone) {
    check.Message = texts::NothingToCompute(std::to_string(r.TaskNumber));
  } else if (last->Done) {
    check.Finished = true;
    check.Result = std::to_string(last->Number);
    check.Message = texts::Finished(check.Result, check.Steps, 0, check.Ahead);
  } else if (last->View.FaultAt) {
    check.Message = texts::RightSoFarButStuck(FaultMessage(*last));
  } else {
    check.Message = texts::NextStep(last->View.Ready.size());
  }
}

// Whether the block read so far is a finished task of "&Aufgabe": then an empty line ends it.
bool IsFinishedTask(const TReading& r, const TBlockCheck& check) {
  return check.GeneratedTask && !check.FirstWrong && !r.TaskDone && r.Previous && r.Previous->Done;
}

}  // namespace

// Checks lines [first, end) of the display, a block. A task of "&Aufgabe" that is finished
// ends its block at the next empty line, so that what the learner writes below it after an
// empty line is a block of its own; that line is returned.
std::optional<size_t> TStepChecker::CheckLines(const std::vector<std::string>& lines,
                                               const std::vector<TLineRole>& roles, size_t first,
                                               size_t end, std::string_view var1,
                                               std::string_view var2, TBlockCheck& check) {
  TReading r;
  r.Line = &Memory->Terms[0];
  std::optional<size_t> finishedAt;
  for (size_t i = first; i < end; ++i) {
    if (IsBlankLine(lines[i]) && IsFinishedTask(r, check)) {
      finishedAt = i;
      // A block ends with a line of its own, as FindBlock's do: not with the comment or
      // heading lines between the finished task and the empty line.
      while (check.Verdicts.size() > 1 && IsSkippedLine(lines[first + check.Verdicts.size() - 1]))
        check.Verdicts.pop_back();
      break;
    }
    JudgeNext(lines[i], lines[i].size(), RoleOf(roles, i), i, var1, var2, Memory->Scratch,
              Memory->Terms, r, check, check.Verdicts.emplace_back());
  }
  Summarise(r, check);
  Memory->Last = r.Previous;
  Memory->LastLine = r.PreviousLine;
  Memory->LastTyped = r.Previous ? std::string_view(lines[r.PreviousLine]) : std::string_view();
  return finishedAt;
}

void TStepChecker::StartBlock(std::string_view var1, std::string_view var2) {
  TMemory& m = *Memory;
  m.Var1 = var1;
  m.Var2 = var2;
  m.Reading.Previous = nullptr;
  m.Reading.Line = &m.Terms[0];
  m.Reading.PreviousLine = 0;
  m.Reading.TaskDone = false;
  m.Reading.TaskNumber = 0;
  m.Reading.WrongMessage.clear();
  m.Block = {};
  m.Lines = 0;
  m.Last = nullptr;
}

const TLineVerdict& TStepChecker::NextLine(std::string_view text, uint64_t length, TLineRole role) {
  TMemory& m = *Memory;
  m.Verdict = {};
  JudgeNext(text, length, role, m.Lines++, m.Var1, m.Var2, m.Scratch, m.Terms, m.Reading, m.Block,
            m.Verdict);
  return m.Verdict;
}

bool TStepChecker::FinishedTask() const {
  return IsFinishedTask(Memory->Reading, Memory->Block);
}

TBlockCheck TStepChecker::EndBlock() {
  TMemory& m = *Memory;
  Summarise(m.Reading, m.Block);
  m.Last = m.Reading.Previous;
  m.LastLine = m.Reading.PreviousLine;
  m.LastTyped = m.Last ? std::string_view(m.Last->Typed) : std::string_view();
  return std::exchange(m.Block, {});
}

std::optional<TStepChecker::TLastTerm> TStepChecker::LastTerm() const {
  if (!Memory->Last) return std::nullopt;
  const TTerm& last = *Memory->Last;
  return TLastTerm{Memory->LastLine, Memory->LastTyped, last.Done,
                   last.Done ? nullptr : &last.View};
}

const char* KindName(TLineKind kind) {
  static constexpr std::array<const char*, 10> kNames = {"task",  "step",      "partial", "remark",
                                                         "wrong", "unchecked", "rewrite", "shown",
                                                         "blank", "ahead"};
  return kNames[static_cast<size_t>(kind)];
}

const char* ReasonName(TWrongReason reason) {
  static constexpr std::array<const char*, 10> kNames = {
      "",          "not-a-term", "unchanged", "value",    "fault",
      "after-end", "order",      "changed",   "too-long", "sign"};
  return kNames[static_cast<size_t>(reason)];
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

TBlockCheck TStepChecker::CheckBlockAt(const std::vector<std::string>& lines, size_t caretLine,
                                       std::string_view var1, std::string_view var2) {
  return CheckBlockAt(lines, {}, caretLine, var1, var2);
}

TBlockCheck TStepChecker::CheckBlockAt(const std::vector<std::string>& lines,
                                       const std::vector<TLineRole>& roles, size_t caretLine,
                                       std::string_view var1, std::string_view var2) {
  TBlockCheck check;
  check.RolesKnown = !roles.empty();
  Memory->Last = nullptr;
  const TBlockLines block = FindBlock(lines, roles, caretLine);
  check.First = block.First;
  const std::optional<size_t> finishedAt =
      CheckLines(lines, roles, block.First, block.End, var1, var2, check);
  if (!finishedAt || caretLine <= *finishedAt) return check;
  // The caret is below a finished task of "&Aufgabe", after an empty line: the learner's own
  // run of lines there, as above the first task.
  TBlockLines own = FindBlock(lines, {}, caretLine);
  if (own.First <= *finishedAt) return check;
  own.End = std::min(own.End, block.End);
  TBlockCheck ownCheck;
  Memory->Last = nullptr;
  ownCheck.First = own.First;
  CheckLines(lines, roles, own.First, own.End, var1, var2, ownCheck);
  return ownCheck;
}

}  // namespace kalvora
