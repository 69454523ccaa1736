#include "check/blocks.h"

#include "engine/school_signs.h"

namespace kalvora {

void ForEachBlock(const TNextLine& next, const TBlockHandlers& handlers) {
  TInputLine line;
  bool inBlock = false;
  try {
    while (next(line)) {
      if (IsSkippedLine(line.Text)) {
        if (handlers.Skip) handlers.Skip(line);
        continue;
      }
      if (IsBlankLine(line.Text)) {
        if (inBlock) handlers.End();
        inBlock = false;
        continue;
      }
      if (!inBlock) handlers.Begin();
      inBlock = true;
      handlers.Take(line);
    }
  } catch (const TReadError&) {
    if (inBlock) handlers.End();
    throw;
  }
  if (inBlock) handlers.End();
}

}  // namespace kalvora
