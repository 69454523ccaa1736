// The layout of a worksheet as lines, from top to bottom: what practice/sheet makes and
// the PDF writer (ui/sheet_pdf, a module of its own) draws. Plain data, so that the module
// needs nothing else of the practice code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvora {

enum class TSheetLineKind : uint8_t {
  Title,     // Text: the title
  Fields,    // the fields kSheetFields, to be filled in by hand
  Number,    // Text: "Nummer: S"
  Task,      // Label: "1.", Text: the task
  Ruled,     // an empty ruled line to write a step on
  NewPage,   // the key starts on a page of its own
  KeyTitle,  // Text: "Lösungen"
  Solution,  // Label: "1." on the first line of a task's solution, else ""; Text: the line
};

inline constexpr const char* kSheetFields[] = {"Name", "Klasse", "Datum"};

struct TSheetLine {
  TSheetLineKind Kind = TSheetLineKind::Ruled;
  std::string Label;
  std::string Text;
  // Lines of one group (a task with its ruled lines, or one solution) stay on one page
  // when they fit on a page at all.
  int Group = 0;
};

}  // namespace kalvora
