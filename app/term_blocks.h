// The blocks of lines that check and hint judge: the lines given as arguments, or standard
// input's lines as they come, handed to the one block loop (check/blocks.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/term_input.h"
#include "check/blocks.h"

namespace kalvora {

// Runs blocks on the lines given, or with "-" on standard input's lines as they come (a
// byte-order mark and Windows line ends do not count); kExitUsage when standard input cannot
// be read.
int OnBlocks(const std::vector<std::string>& lines,
             const std::function<int(const TNextLine&)>& blocks);

}  // namespace kalvora
