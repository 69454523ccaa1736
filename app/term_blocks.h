// The blocks of lines that check and hint judge: the lines given as arguments, or standard
// input's lines as they come.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/term_input.h"

namespace kalvora {

// The next line of the input, false at its end; throws TReadError.
using TNextLine = std::function<bool(TInputLine&)>;

// Hands each block of lines (blank lines separate them) to begin, take for each of its lines
// and end, as the lines come; comment lines are skipped where they stand. An input that
// cannot be read further ends its last block there, and the error goes on to the caller.
void ForEachBlock(const TNextLine& next, bool comments, const std::function<void()>& begin,
                  const std::function<void(const TInputLine&)>& take,
                  const std::function<void()>& end);

// Runs blocks on the lines given, or with "-" on standard input's lines as they come (a
// byte-order mark and Windows line ends do not count, and comment lines are dropped before
// blocks are found); kExitUsage when standard input cannot be read.
int OnBlocks(const std::vector<std::string>& lines,
             const std::function<int(const TNextLine&, bool)>& blocks);

}  // namespace kalvora
