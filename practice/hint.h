// The help behind "&Tipp", free of Qt: graded help from the learner's last right line, one
// stage further per press, never more than asked for.
//
//   const THint hint = HintAt(lines, roles, caretLine, stage, "x", "y");
//   // stage 1: what comes next, and why; 2: the values; 3: the next line (hint.Next, for
//   // the display as the program's line). Show hint.Message.
//
// It works on the block that "&Prüfen" checks and starts from that block's last right
// line: the nearest term above the first wrong line, or the last line when all are right.
// The ready operations are the step's own (its working term C writes them), and the rule
// that puts them first is the check's pair rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

namespace kalvora {

inline constexpr int kFirstHintStage = 1;
inline constexpr int kLastHintStage = 3;

struct THint {
  size_t First = 0;  // the block in the display: [First, End); empty when there is none
  size_t End = 0;
  std::optional<size_t> FirstWrong;     // the block's first wrong line, if any
  bool HasTerm = false;                 // a last right line was found
  size_t Line = 0;                      // it, a line of the display
  std::string Term;                     // its text, as the check reads it
  std::vector<std::string> Operations;  // the ready operations as the line writes them
  std::vector<int32_t> Values;          // the value of each that can be computed
  // Where each operation stands in the display line, as byte offsets [first, end) of the
  // line as typed; empty when the line is not the step's working term as it stands.
  std::vector<std::pair<size_t, size_t>> Marks;
  std::string Rule;  // «Punkt vor Strich», «von links nach rechts», «Klammern zuerst» or ""
  std::string Next;  // the term one click writes, "" when finished or at a fault
  bool Finished = false;  // the last right line is a number
  std::string Fault;      // the fault sentence when a ready operation cannot be computed
  std::string Message;    // the stage's text (German)
};

// The hint at stage (clamped to 1..3) for the block holding caretLine.
THint HintAt(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
             size_t caretLine, int stage, std::string_view var1, std::string_view var2);

// The same for the block that checker has just checked (check is its result), such as a
// block read as a stream (TStepChecker::EndBlock; End is then First, as the check keeps no
// verdicts).
THint HintOf(const TStepChecker& checker, const TBlockCheck& check, int stage);

// The message hint gives at stage (clamped to 1..3): everything else of a hint is the same
// at every stage, so a caller that learns the stage only from the hint need not ask again.
std::string HintMessage(const THint& hint, int stage);

// The stage of each press: one further on the same last right line, 1 on a new one.
class THintStages {
 public:
  // The stage for a press on line (of the display) with text; call once per press.
  int Press(size_t line, const std::string& text);

 private:
  size_t Line = 0;
  std::string Text;
  int Stage = 0;
};

}  // namespace kalvora
