// Fuzz target: the practice check on arbitrary lines. Besides staying within bounds and
// time, its verdicts must hang together (one per line of the block, nothing checked after
// the first wrong line, a message for every wrong one), and the lines that the step button
// writes for the input's first line must be judged right.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "practice/check.h"
#include "step/plain_window.h"

using namespace kalvora;

namespace {

void CheckVerdicts(const std::vector<std::string>& lines, size_t caret) {
  const TBlockCheck check = CheckBlockAt(lines, caret, "x", "y");
  FUZZ_REQUIRE(!check.Message.empty());
  FUZZ_REQUIRE(check.Warning == check.FirstWrong.has_value());
  const size_t count = check.Verdicts.size();
  if (count == 0) return;
  // The block is a run of non-blank lines between blank ones.
  FUZZ_REQUIRE(check.First + count <= lines.size());
  FUZZ_REQUIRE(check.First == 0 || IsBlankLine(lines[check.First - 1]));
  FUZZ_REQUIRE(check.First + count == lines.size() || IsBlankLine(lines[check.First + count]));
  bool wrongSeen = false;
  for (size_t i = 0; i < count; ++i) {
    const TLineVerdict& v = check.Verdicts[i];
    FUZZ_REQUIRE(!IsBlankLine(lines[check.First + i]));
    FUZZ_REQUIRE((v.Kind == TLineKind::Unchecked) == wrongSeen);
    FUZZ_REQUIRE((v.Kind == TLineKind::Wrong) == (v.Reason != TWrongReason::None));
    if (v.Kind == TLineKind::Wrong) {
      FUZZ_REQUIRE(check.FirstWrong == check.First + i);
      FUZZ_REQUIRE(!v.Message.empty());
      wrongSeen = true;
    }
    if (v.Reason == TWrongReason::Value) FUZZ_REQUIRE(v.Expected != v.Given);
  }
  FUZZ_REQUIRE(wrongSeen == check.FirstWrong.has_value());
  FUZZ_REQUIRE(!check.Finished || (!wrongSeen && !check.Result.empty()));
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
  const TBlockCheck check = CheckBlockAt(window.Lines, 0, "x", "y");
  FUZZ_REQUIRE(!check.FirstWrong);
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
  CheckVerdicts(lines, data[0] % (lines.size() + 1));
  if (lines.front().size() <= 300) CheckStepLines(lines.front());
  return 0;
}
