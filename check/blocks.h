// The one loop over blocks of lines as they come, for `kalvora-term check -`, `hint -` and
// grading: blank lines separate blocks, comment and heading lines (IsSkippedLine) are no
// line of a block and separate nothing. A saved file's marks (check/marks.h) are read back
// as the lines' roles, as the display has them: a task line of "&Aufgabe" begins a block
// that runs to the next such line, blank lines inside it skipped, unless the block is a
// finished task, which a blank line ends. A file without marks is read as blocks of lines
// set apart by blank lines.
#pragma once

#include <functional>

#include "check/check.h"
#include "check/text_lines.h"

namespace kalvora {

// The next line of the input, false at its end; may throw TReadError.
using TNextLine = std::function<bool(TInputLine&)>;

struct TBlockHandlers {
  std::function<void()> Begin;  // a block starts
  // Each of its lines, its mark taken off (Length counts the line without it), and the role
  // the mark gave it (TLineRole::Pupil without one).
  std::function<void(const TInputLine&, TLineRole)> Take;
  std::function<void()> End;                    // it ended
  std::function<void(const TInputLine&)> Skip;  // a comment or heading line; may be empty
  // Whether the block taken so far is a finished task of "&Aufgabe" (TStepChecker's
  // FinishedTask); may be empty: a blank line then never ends such a block.
  std::function<bool()> FinishedTask;
};

// Hands each block of next's lines to the handlers as the lines come. An input that cannot
// be read further ends its last block there, and the error goes on to the caller.
void ForEachBlock(const TNextLine& next, const TBlockHandlers& handlers);

}  // namespace kalvora
