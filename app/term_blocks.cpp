/*
 * Turns the argument list or standard input into one pull function that fills a line per call and
 * returns false at the end, so the block loop is the same for both.
 */
#include "app/term_blocks.h"

#include <iostream>

#include "app/term_exit.h"
#include "check/text_lines.h"

namespace kalvora {

namespace {

// The lines given as arguments.
TNextLine ArgumentLines(const std::vector<std::string>& lines) {
  return [&lines, i = size_t{0}](TInputLine& line) mutable {
    if (i == lines.size()) return false;
    line.Text = lines[i++];
    line.Length = line.Text.size();
    return true;
  };
}

}  // namespace

int OnBlocks(const std::vector<std::string>& lines,
             const std::function<int(const TNextLine&)>& blocks) {
  // Only a list of exactly one "-" means standard input; a "-" among other lines is a line like
  // them.
  if (lines != std::vector<std::string>{"-"}) return blocks(ArgumentLines(lines));
  TInputFile input = TInputFile::StandardInput();
  try {
    TLineReader reader(input.Source(true));
    return blocks([&reader](TInputLine& line) { return reader.Next(line); });
  } catch (const TReadError& e) {
    return Unreadable(input.Name(), e.what());
  }
}

}  // namespace kalvora
