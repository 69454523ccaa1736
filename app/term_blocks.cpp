#include "app/term_blocks.h"

#include <iostream>

#include "app/term_exit.h"
#include "check/check.h"
#include "check/text_lines.h"
#include "teacher/grade.h"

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

int Unreadable(const std::string& name, const std::string& reason) {
  std::cout.flush();
  std::cerr << "kalvora-term: cannot read " << name << ": " << reason << '\n';
  return kExitUsage;
}

}  // namespace

void ForEachBlock(const TNextLine& next, bool comments, const std::function<void()>& begin,
                  const std::function<void(const TInputLine&)>& take,
                  const std::function<void()>& end) {
  TInputLine line;
  bool inBlock = false;
  try {
    while (next(line)) {
      if (comments && IsCommentLine(line.Text)) continue;
      if (IsBlankLine(line.Text)) {
        if (inBlock) end();
        inBlock = false;
        continue;
      }
      if (!inBlock) begin();
      inBlock = true;
      take(line);
    }
  } catch (const TReadError&) {
    if (inBlock) end();
    throw;
  }
  if (inBlock) end();
}

int OnBlocks(const std::vector<std::string>& lines,
             const std::function<int(const TNextLine&, bool)>& blocks) {
  if (lines != std::vector<std::string>{"-"}) return blocks(ArgumentLines(lines), false);
  TInputFile input = TInputFile::StandardInput();
  try {
    TLineReader reader(input.Source(true));
    return blocks([&reader](TInputLine& line) { return reader.Next(line); }, true);
  } catch (const TReadError& e) {
    return Unreadable(input.Name(), e.what());
  }
}

}  // namespace kalvora
