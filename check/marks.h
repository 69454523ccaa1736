// Who wrote a line of a saved file, marked at the line's end by two blanks, "#", a blank and
// a word: «2+12  # Tipp». The pupil's own lines carry no mark, so a file without marks reads
// as the pupil's lines only.
//
//   const TMarkedLine marked = ReadMark(line);   // marked.Text without the mark
//   if (marked.Role == TLineRole::Shown) ...     // the program's line: not judged
//   out << WithMark(line, TLineMark::Tipp);      // "2+12  # Tipp"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/check.h"

namespace kalvora {

// What a mark says: a task line (of "&Aufgabe" or of a sheet), a line of "&Rechenschritt" or
// of "&Tipp" (both the program's), a line struck by "&Tipp".
enum class TLineMark : uint8_t { None, Aufgabe, Rechenschritt, Tipp, Gestrichen };

// The role a mark gives its line: Aufgabe a task, Rechenschritt and Tipp the program's,
// Gestrichen struck, None the pupil's.
TLineRole RoleOfMark(TLineMark mark);

// The word of a mark, "" for None.
std::string_view MarkWord(TLineMark mark);

struct TMarkedLine {
  std::string_view Text;  // the line without its mark (a view into the line read)
  TLineMark Mark = TLineMark::None;
  TLineRole Role = TLineRole::Pupil;
};

// Reads the mark at the end of line, if it ends in one of the marks exactly (after blanks at
// its end); any other line, a comment or a line that is only a mark included, is unmarked.
TMarkedLine ReadMark(std::string_view line);

// line with mark appended (unchanged for None).
std::string WithMark(std::string_view line, TLineMark mark);

}  // namespace kalvora
