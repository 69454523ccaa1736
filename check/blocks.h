// The one loop over blocks of lines as they come, for `kalvora-term check -`, `hint -` and
// grading: blank lines separate blocks, comment and heading lines (IsSkippedLine) are no
// line of a block and separate nothing.
#pragma once

#include <functional>

#include "check/text_lines.h"

namespace kalvora {

// The next line of the input, false at its end; may throw TReadError.
using TNextLine = std::function<bool(TInputLine&)>;

struct TBlockHandlers {
  std::function<void()> Begin;                  // a block starts
  std::function<void(const TInputLine&)> Take;  // each of its lines
  std::function<void()> End;                    // it ended
  std::function<void(const TInputLine&)> Skip;  // a comment or heading line; may be empty
};

// Hands each block of next's lines to the handlers as the lines come. An input that cannot
// be read further ends its last block there, and the error goes on to the caller.
void ForEachBlock(const TNextLine& next, const TBlockHandlers& handlers);

}  // namespace kalvora
