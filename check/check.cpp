// The judgement of one line L against the term P above it. Both are normalised first
// (check_text.h). The working term C is what one click of the step records for P,
// StripNumberBrackets(BracketFirstNegative(P)); its ready operations are the ones that click
// computes, and W is what the click writes back into the term field. The first rule that
// applies decides:
//   0. L cannot be read: longer than kLongestLine, too-long; holding a NUL byte, not-a-term.
//   1. P is done (its canonical form is a number): L written as that number in decimal
//      (digits with only "-", "(" and ")" around them) is a rewrite, anything else after-end.
//   2. A ready operation of C faults: fault.
//   3. L does not compile: not-a-term.
//   4. L is P's text: unchanged.
//   5. L is W (its text, or the same canonical form): step.
//   6. L is C with ready operations replaced by their right values: partial.
//   7. L has C's canonical form: rewrite.
//   8. L is P's text with one pair «a o b» that waits for a neighbour replaced by a
//      number: order, naming the pair and the rule.
//   9. L is C with ready operations replaced by numbers, one wrong: value.
//  10. L has P's value: order.
//  11. Otherwise: changed.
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
constexpr std::array<std::array<int64_t, 2>, 3> kValuePoints = {{{0, 0}, {3, 5}, {-7, 2}}};

// A term that compiled, as far as the rules of a later line need it: the compiled listings
// themselves are dropped, a long line's listing takes tens of megabytes.
struct TTerm {
  std::string Text;  // normalised
  TTree Canonical;
  std::array<TExactValue, kValuePoints.size()> Values;
  bool Done = false;
  int64_t Number = 0;  // when done

  // The step's view, made once the term is judged right (Prepare).
  TStepView View;
  TTree Tree;  // C's compiled tree, its ready operations marked
  TTree WrittenCanonical;

  std::string Typed;  // of a stream's line judged right: the line as typed
};

// The memory one check reuses from line to line.
struct TScratch {
  TCompileResult Compiled;
  TNormalisedLine Line;
  std::vector<TExactValue> Values;
  std::vector<std::pair<int32_t, int32_t>> Pairs;
  TPlacementMatch Placement;
};

// Reads a compiled line into term: its canonical form, whether it is done, its values.
void ReadCompiled(const TCompileResult& compiled, TScratch& s, TTerm& term) {
  CanonicalTree(compiled.Listing, term.Canonical);
  term.Done = IsNumber(term.Canonical, term.Number);
  for (size_t i = 0; i < kValuePoints.size(); ++i) {
    term.Values[i] = ExactValue(compiled.Listing, kValuePoints[i][0], kValuePoints[i][1], s.Values);
  }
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
  if (term.Done) return;
  ViewStep(term.Text, var1, var2, true, s.Compiled, term.View);
  if (term.View.FaultAt) return;
  if (s.Compiled.ErrorKind == TCompileError::None) {
    CompiledTree(s.Compiled.Listing, term.View.Ready, term.Tree);
  }
  CompileWhole(term.View.Written, var1, var2, s.Compiled);
  if (s.Compiled.ErrorKind == TCompileError::None) {
    CanonicalTree(s.Compiled.Listing, term.WrittenCanonical);
  }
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

// --- Rule 8: an operation done too early ------------------------------------------------------

// A number the pupil may write in place of a pair: n, -n or (-n).
bool PlainNumberText(std::string_view text) {
  if (text.size() >= 3 && text.front() == '(' && text.back() == ')' && text[1] == '-') {
    text = text.substr(2, text.size() - 3);
  } else if (!text.empty() && text.front() == '-') {
    text.remove_prefix(1);
  }
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); });
}

// The leftmost waiting pair of p that l replaces by a number. Linear: a pair's place lies
// within the common prefix and suffix of the two texts.
std::optional<TWaitingPair> EarlyPair(std::string_view p, std::string_view l) {
  size_t prefix = 0;
  while (prefix < p.size() && prefix < l.size() && p[prefix] == l[prefix])
    ++prefix;
  size_t suffix = 0;
  while (suffix < p.size() && suffix < l.size() &&
         p[p.size() - 1 - suffix] == l[l.size() - 1 - suffix])
    ++suffix;
  for (size_t op = 1; op + 1 < p.size(); ++op) {
    if (!IsOperator(p[op]) || !IsDigit(p[op - 1])) continue;
    const std::optional<TWaitingPair> pair = WaitingPair(p, op);
    if (!pair) continue;
    if (pair->First > prefix) break;  // every later pair starts later still
    const size_t tail = p.size() - pair->End;
    if (suffix < tail || l.size() <= pair->First + tail) continue;
    const size_t length = l.size() - pair->First - tail;
    if (PlainNumberText(l.substr(pair->First, length))) return pair;
  }
  return std::nullopt;
}

// --- Rule 10 --------------------------------------------------------------------------------

// Equal wherever both can be computed, and somewhere at least: a value beyond 64 bits or a
// division by zero on both sides leaves a point out; a division by zero on one side only
// makes the terms differ.
bool SameValue(const TTerm& p, const TTerm& l) {
  bool compared = false;
  for (size_t i = 0; i < kValuePoints.size(); ++i) {
    const TExactValue a = p.Values[i];
    const TExactValue b = l.Values[i];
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

// Rules 6, 7 and 9: L against C with ready operations replaced. Rule 8 stands between 7
// and 9, so a wrong replacement is returned for the caller to weigh.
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
    v.Operation = OperationText(p.View, place.Ready);
    v.Expected = right.Value;
    v.Given = static_cast<int32_t>(place.Given);
    v.Message = texts::Value(v.Operation, v.Given);
    value = std::move(v);
    break;
  }
  return std::nullopt;
}

// Rule 8.
std::optional<TLineVerdict> JudgeEarlyPair(const TTerm& p, const TTerm& l) {
  const std::optional<TWaitingPair> pair = EarlyPair(p.Text, l.Text);
  if (!pair) return std::nullopt;
  const texts::TRule rule =
      pair->PointBeforeLine ? texts::TRule::PointBeforeLine : texts::TRule::LeftToRight;
  TLineVerdict v = Wrong(TWrongReason::Order, "");
  v.Operation = p.Text.substr(pair->First, pair->End - pair->First);
  v.Rule = texts::RuleName(rule);
  v.Message = texts::Order(v.Operation, rule);
  return v;
}

// Rules 4 to 11, for a line that compiled after a term that is not done and has no fault.
TLineVerdict JudgeTerm(const TTerm& p, const TTerm& l, TScratch& s) {
  if (l.Text == p.Text) return Wrong(TWrongReason::Unchanged, texts::kUnchanged);
  if (l.Text == p.View.Written || SameTree(l.Canonical, p.WrittenCanonical, s.Pairs)) {
    return Right(TLineKind::Step);
  }
  std::optional<TLineVerdict> value;
  if (std::optional<TLineVerdict> right = JudgePlacement(p, l, s, value)) return *right;
  if (std::optional<TLineVerdict> order = JudgeEarlyPair(p, l)) return *order;
  if (value) return *value;
  if (SameValue(p, l)) return Wrong(TWrongReason::Order, texts::kOrderUnnamed);
  return Wrong(TWrongReason::Changed, texts::kChanged);
}

std::string FaultMessage(const TTerm& term) {
  return texts::Fault(OperationText(term.View, *term.View.FaultAt), term.View.FaultMessage);
}

}  // namespace

namespace {

// Where a block stands while its lines are read.
struct TReading {
  TTerm* Previous = nullptr;
  TTerm* Line = nullptr;
  size_t PreviousLine = 0;
  bool TaskDone = false;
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
TLineVerdict JudgeLine(std::string_view line, const TTerm& p, bool compiles, TScratch& s,
                       const TTerm& term) {
  if (p.Done) return JudgeAfterEnd(p, term, compiles);
  if (p.View.FaultAt) return Wrong(TWrongReason::Fault, FaultMessage(p));
  if (!compiles) return NotATerm(line, s);
  return JudgeTerm(p, term, s);
}

// Judges the block's next line, line i of the display, into v (fresh). length is the whole
// line's, more than text holds of a line too long to read. keepTyped: the block is read as a
// stream, whose lines are gone once judged.
void JudgeNext(std::string_view text, uint64_t length, TLineRole role, size_t i, bool keepTyped,
               std::string_view var1, std::string_view var2, TScratch& s,
               std::array<TTerm, 2>& terms, TReading& r, TBlockCheck& check, TLineVerdict& v) {
  if (IsBlankLine(text) || IsSkippedLine(text)) {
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
  } else {
    v = JudgeLine(text, *r.Previous, compiles, s, *r.Line);
  }
  if (v.Kind == TLineKind::Wrong) {
    check.FirstWrong = i;
    r.WrongMessage = v.Message;
    return;
  }
  if (v.Kind == TLineKind::Step || v.Kind == TLineKind::Partial) ++check.Steps;
  Prepare(*r.Line, var1, var2, s);
  if (keepTyped) r.Line->Typed.assign(text);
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
    check.Message = texts::NothingToCompute(std::to_string(last->Number));
  } else if (last->Done) {
    check.Finished = true;
    check.Result = std::to_string(last->Number);
    check.Message = texts::Finished(check.Result, check.Steps);
  } else if (last->View.FaultAt) {
    check.Message = texts::RightSoFarButStuck(FaultMessage(*last));
  } else {
    check.Message = texts::NextStep(last->View.Ready.size());
  }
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
    if (IsBlankLine(lines[i]) && check.GeneratedTask && !check.FirstWrong && !r.TaskDone &&
        r.Previous && r.Previous->Done) {
      finishedAt = i;
      break;
    }
    JudgeNext(lines[i], lines[i].size(), RoleOf(roles, i), i, false, var1, var2, Memory->Scratch,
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
  m.Reading.WrongMessage.clear();
  m.Block = {};
  m.Lines = 0;
  m.Last = nullptr;
}

const TLineVerdict& TStepChecker::NextLine(std::string_view text, uint64_t length) {
  TMemory& m = *Memory;
  m.Verdict = {};
  JudgeNext(text, length, TLineRole::Pupil, m.Lines++, true, m.Var1, m.Var2, m.Scratch, m.Terms,
            m.Reading, m.Block, m.Verdict);
  return m.Verdict;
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
  static constexpr std::array<const char*, 9> kNames = {
      "task", "step", "partial", "remark", "wrong", "unchecked", "rewrite", "shown", "blank"};
  return kNames[static_cast<size_t>(kind)];
}

const char* ReasonName(TWrongReason reason) {
  static constexpr std::array<const char*, 9> kNames = {
      "", "not-a-term", "unchanged", "value", "fault", "after-end", "order", "changed", "too-long"};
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
