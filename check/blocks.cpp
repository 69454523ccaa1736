#include "check/blocks.h"

#include "check/marks.h"
#include "engine/school_signs.h"

namespace kalvora {

void ForEachBlock(const TNextLine& next, const TBlockHandlers& handlers) {
  TInputLine line;
  bool inBlock = false;
  bool taskBlock = false;  // the block began with a task line of "&Aufgabe"
  try {
    while (next(line)) {
      if (IsSkippedLine(line.Text)) {
        if (handlers.Skip) handlers.Skip(line);
        continue;
      }
      if (IsBlankLine(line.Text)) {
        if (inBlock && taskBlock && !(handlers.FinishedTask && handlers.FinishedTask())) continue;
        if (inBlock) handlers.End();
        inBlock = false;
        continue;
      }
      // Of a line too long to be read only its start is known, and so no mark.
      TLineRole role = TLineRole::Pupil;
      if (!line.TooLong()) {
        const TMarkedLine marked = ReadMark(line.Text);
        role = marked.Role;
        if (marked.Mark != TLineMark::None) {
          line.Text.resize(marked.Text.size());
          line.Length = line.Text.size();
          // A heading that carries a mark is still a heading.
          if (IsSkippedLine(line.Text)) {
            if (handlers.Skip) handlers.Skip(line);
            continue;
          }
        }
      }
      if (role == TLineRole::Task && inBlock) {
        handlers.End();
        inBlock = false;
      }
      if (!inBlock) {
        handlers.Begin();
        taskBlock = role == TLineRole::Task;
      }
      inBlock = true;
      handlers.Take(line, role);
    }
  } catch (const TReadError&) {
    if (inBlock) handlers.End();
    throw;
  }
  if (inBlock) handlers.End();
}

}  // namespace kalvora
