// Fuzz target: the practice check on arbitrary lines, with and without the roles of the
// lines. Besides staying within bounds and time, its verdicts must hang together (one per
// line of the block, nothing checked after the first wrong line, a message for every wrong
// one, a named pair with one of the two rules, the program's lines never judged), and the
// lines that the step button writes for the input's first line must be judged right. A block
// read a line at a time with its lines' roles, as kalvora-term reads a saved file, gets the
// same verdicts. A wrong line that names an operation quotes the line above as it was typed;
// a sign slip gives no value; the answer of the first line alone is right, or wrong only by
// the order, sign or value rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_terms.h"
#include "check/check_text.h"
#include "check/text_lines.h"
#include "fuzz_check.h"
#include "practice/hint.h"
#include "practice/session.h"
#include "step/plain_window.h"

using namespace kalvora;

namespace {

// One verdict against its line and the rules that hold for every kind.
void CheckVerdict(const TLineVerdict& v, const std::string& line, TLineRole role, bool first,
                  bool& wrongSeen) {
  FUZZ_REQUIRE((v.Kind == TLineKind::Blank) ==
               (role == TLineRole::Struck || IsBlankLine(line) || IsSkippedLine(line)));
  if (v.Kind == TLineKind::Blank) return;
  FUZZ_REQUIRE((v.Kind == TLineKind::Unchecked) == wrongSeen);
  FUZZ_REQUIRE((v.Kind == TLineKind::Wrong) == (v.Reason != TWrongReason::None));
  FUZZ_REQUIRE(v.Kind != TLineKind::Shown || (role == TLineRole::Shown && !first));
  FUZZ_REQUIRE(first ? (v.Kind == TLineKind::Task || v.Kind == TLineKind::Wrong)
                     : v.Kind != TLineKind::Task);
  if (v.Kind == TLineKind::Wrong) {
    FUZZ_REQUIRE(!v.Message.empty());
    wrongSeen = true;
  }
  if (v.Reason == TWrongReason::Value) {
    FUZZ_REQUIRE(v.Expected != v.Given && !v.Operation.empty());
  }
  // An early pair names two numbers and an operator, and one of the two rules.
  if (!v.Rule.empty()) {
    FUZZ_REQUIRE(v.Reason == TWrongReason::Order && v.Operation.size() >= 3);
    FUZZ_REQUIRE(v.Rule == "Punkt vor Strich" || v.Rule == "von links nach rechts");
  }
  if (v.Reason == TWrongReason::Sign) {
    FUZZ_REQUIRE(!v.Operation.empty() &&
                 v.Message == "Achte auf das Vorzeichen bei " + v.Operation + ".");
  }
}

// The line a wrong one was judged against: the nearest one above that was judged right, the
// task or a line the program wrote.
bool JudgedAgainst(TLineKind kind) {
  return kind == TLineKind::Task || kind == TLineKind::Step || kind == TLineKind::Partial ||
         kind == TLineKind::Rewrite || kind == TLineKind::Ahead || kind == TLineKind::Shown;
}

// Whether the check reads line as a term: the program's own lines are the term above the next
// line only then.
bool ReadsAsTerm(const std::string& line) {
  if (line.size() > kLongestLine || line.find('\0') != std::string::npos) return false;
  TNormalisedLine normalised;
  NormaliseLine(line, normalised);
  TCompileResult compiled;
  CompileWhole(normalised.Text, "x", "y", compiled);
  return compiled.ErrorKind == TCompileError::None;
}

void CheckVerdicts(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                   size_t caret) {
  const TBlockCheck check = CheckBlockAt(lines, roles, caret, "x", "y");
  FUZZ_REQUIRE(!check.Message.empty());
  FUZZ_REQUIRE(check.Warning == check.FirstWrong.has_value());
  const size_t count = check.Verdicts.size();
  if (count == 0) return;
  FUZZ_REQUIRE(check.First + count <= lines.size());
  // A block neither begins nor ends with a blank, comment or heading line.
  const auto outside = [](const std::string& line) {
    return IsBlankLine(line) || IsSkippedLine(line);
  };
  FUZZ_REQUIRE(!outside(lines[check.First]) && !outside(lines[check.First + count - 1]));
  if (roles.empty()) {
    // Without roles the block is a run of non-blank lines between blank ones, less the
    // comment and heading lines at its ends.
    size_t before = check.First;
    while (before > 0 && IsSkippedLine(lines[before - 1]))
      --before;
    size_t after = check.First + count;
    while (after < lines.size() && IsSkippedLine(lines[after]))
      ++after;
    FUZZ_REQUIRE(before == 0 || IsBlankLine(lines[before - 1]));
    FUZZ_REQUIRE(after == lines.size() || IsBlankLine(lines[after]));
  }
  bool wrongSeen = false;
  bool first = true;
  std::optional<size_t> above;
  int steps = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t line = check.First + i;
    const TLineVerdict& v = check.Verdicts[i];
    const bool wasWrong = wrongSeen;
    const bool quotes = v.Reason == TWrongReason::Value || v.Reason == TWrongReason::Sign ||
                        (v.Reason == TWrongReason::Order && !v.Rule.empty());
    if (quotes && above) FUZZ_REQUIRE(lines[*above].find(v.Operation) != std::string::npos);
    if (JudgedAgainst(v.Kind) && (v.Kind != TLineKind::Shown || ReadsAsTerm(lines[line])))
      above = line;
    steps +=
        v.Kind == TLineKind::Step || v.Kind == TLineKind::Partial || v.Kind == TLineKind::Ahead;
    CheckVerdict(v, lines[line], i < roles.size() ? roles[line] : TLineRole::Pupil,
                 first && v.Kind != TLineKind::Remark && v.Kind != TLineKind::Blank, wrongSeen);
    if (v.Kind == TLineKind::Wrong && !wasWrong) FUZZ_REQUIRE(check.FirstWrong == line);
    if (v.Kind != TLineKind::Remark && v.Kind != TLineKind::Blank) first = false;
  }
  FUZZ_REQUIRE(wrongSeen == check.FirstWrong.has_value());
  FUZZ_REQUIRE(!check.Finished || (!wrongSeen && !check.Result.empty()));
  FUZZ_REQUIRE(check.Steps == steps);
  FUZZ_REQUIRE(check.Ahead ==
               std::any_of(check.Verdicts.begin(), check.Verdicts.end(),
                           [](const TLineVerdict& v) { return v.Kind == TLineKind::Ahead; }));
  FUZZ_REQUIRE(check.Shown ==
               std::any_of(check.Verdicts.begin(), check.Verdicts.end(),
                           [](const TLineVerdict& v) { return v.Kind == TLineKind::Shown; }));
  // Fed a line at a time with the same roles (a saved file's marks), the block is judged
  // the same.
  TStepChecker streamed;
  streamed.StartBlock("x", "y");
  for (size_t i = 0; i < count; ++i) {
    const std::string& line = lines[check.First + i];
    const TLineVerdict& v = streamed.NextLine(line, line.size(), RoleOf(roles, check.First + i));
    FUZZ_REQUIRE(v.Kind == check.Verdicts[i].Kind && v.Reason == check.Verdicts[i].Reason &&
                 v.Message == check.Verdicts[i].Message);
  }
  const TBlockCheck end = streamed.EndBlock();
  FUZZ_REQUIRE(end.FirstWrong.has_value() == check.FirstWrong.has_value());
  FUZZ_REQUIRE(!end.FirstWrong || *end.FirstWrong + check.First == *check.FirstWrong);
  FUZZ_REQUIRE(end.Message == check.Message && end.Finished == check.Finished &&
               end.Result == check.Result && end.Steps == check.Steps);
}

// The hint of the block at caret, at each stage: its next line is a step after the last
// right line.
void CheckHint(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
               size_t caret) {
  for (int stage = kFirstHintStage; stage <= kLastHintStage; ++stage) {
    const THint hint = HintAt(lines, roles, caret, stage, "x", "y");
    FUZZ_REQUIRE(!hint.Message.empty());
    FUZZ_REQUIRE(hint.Values.size() <= hint.Operations.size());
    if (!hint.HasTerm) continue;
    FUZZ_REQUIRE(hint.First <= hint.Line && hint.Line < hint.End);
    FUZZ_REQUIRE(!hint.Finished || (hint.Operations.empty() && hint.Next.empty()));
    if (hint.Next.empty()) continue;
    std::vector<std::string> block(lines.begin() + static_cast<ptrdiff_t>(hint.First),
                                   lines.begin() + static_cast<ptrdiff_t>(hint.Line) + 1);
    block.push_back(hint.Next);
    std::vector<TLineRole> blockRoles;
    for (size_t i = hint.First; i < hint.First + block.size() - 1 && i < roles.size(); ++i)
      blockRoles.push_back(roles[i]);
    blockRoles.resize(block.size(), TLineRole::Pupil);
    const TBlockCheck check = CheckBlockAt(block, blockRoles, 0, "x", "y");
    FUZZ_REQUIRE(check.Verdicts.back().Kind == TLineKind::Step);
  }
}

// Three presses of "&Tipp" as the window carries them out: the wrong lines struck, the
// program's line written below them. The block is then right up to that line, which is its
// last right line.
void CheckStruck(std::vector<std::string> lines, std::vector<TLineRole> roles, size_t caret) {
  TPracticeSession session(1);
  roles.resize(lines.size(), TLineRole::Pupil);
  const TDisplay display{lines, roles, caret};
  THintAnswer answer;
  for (int press = kFirstHintStage; press <= kLastHintStage; ++press)
    answer = session.Hint(display);
  if (!answer.WriteNext) {
    FUZZ_REQUIRE(answer.Strike.empty());
    return;
  }
  FUZZ_REQUIRE(answer.Hint.Line <= answer.WriteAfter && answer.WriteAfter < lines.size());
  for (const size_t i : answer.Strike) {
    FUZZ_REQUIRE(answer.Hint.Line < i && i <= answer.WriteAfter && roles[i] != TLineRole::Struck);
    roles[i] = TLineRole::Struck;
  }
  const size_t written = answer.WriteAfter + 1;
  lines.insert(lines.begin() + static_cast<ptrdiff_t>(written), answer.Hint.Next);
  roles.insert(roles.begin() + static_cast<ptrdiff_t>(written), TLineRole::Shown);
  const TBlockCheck check = CheckBlockAt(lines, roles, written, "x", "y");
  FUZZ_REQUIRE(!check.FirstWrong);
  const THint after = HintAt(lines, roles, written, kFirstHintStage, "x", "y");
  FUZZ_REQUIRE(after.HasTerm && after.Line == written);
}

// The lines the step writes for term, clicked until it stops, judged as a block.
void CheckStepLines(const std::string& term) {
  TPlainWindow window;
  window.Term = term;
  for (int i = 0; i < 30 && window.Enabled; ++i) {
    const std::string before = window.Term;
    const TClick click = window.Click();
    // A term with an error line is no practice; nor is a click that only beeps.
    // (A click that ends in a fault may have met a compile error first.)
    if (click.Outcome.End == TStepEnd::CompileError || click.Outcome.End == TStepEnd::EmptyTerm ||
        window.Vars.ErrorPos != 0) {
      return;
    }
    if (click.Outcome.End == TStepEnd::Fault || click.Term == before) break;
  }
  // A click that computes nothing records the term again; that line, unchanged, is dropped.
  std::vector<std::string> lines;
  for (const std::string& line : window.Lines) {
    if (lines.empty() || line != lines.back()) lines.push_back(line);
  }
  const TBlockCheck check = CheckBlockAt(lines, 0, "x", "y");
  FUZZ_REQUIRE(!check.FirstWrong);
  // The same lines with every one after the task shown by the program: nothing is judged.
  std::vector<TLineRole> roles(lines.size(), TLineRole::Shown);
  roles[0] = TLineRole::Task;
  const TBlockCheck shown = CheckBlockAt(lines, roles, 0, "x", "y");
  FUZZ_REQUIRE(!shown.FirstWrong && shown.GeneratedTask);
  // The answer alone, written below the task: right, unless the task holds a zero or a
  // division (where a slip can hide) and the rules of order, sign or value read it as one.
  if (!check.Finished || lines.size() < 3) return;
  const TBlockCheck answer = CheckBlockAt({lines.front(), check.Result}, 0, "x", "y");
  if (!answer.FirstWrong) {
    FUZZ_REQUIRE(answer.Finished && answer.Result == check.Result);
    return;
  }
  const TWrongReason reason = answer.Verdicts[1].Reason;
  FUZZ_REQUIRE(reason == TWrongReason::Order || reason == TWrongReason::Sign ||
               reason == TWrongReason::Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  const size_t caret = data[0] % (lines.size() + 1);
  CheckVerdicts(lines, {}, caret);
  // The same lines with roles drawn from the first byte and each line's length.
  std::vector<TLineRole> roles;
  for (size_t i = 0; i < lines.size(); ++i)
    roles.push_back(static_cast<TLineRole>((data[0] / 7 + i + lines[i].size()) % 4));
  CheckVerdicts(lines, roles, caret);
  CheckHint(lines, roles, caret);
  CheckStruck(lines, roles, caret);
  // The step reads a term up to a NUL byte; for the check a line holding one is no term.
  if (lines.front().size() <= 300 && lines.front().find('\0') == std::string::npos) {
    CheckStepLines(lines.front());
  }
  return 0;
}
