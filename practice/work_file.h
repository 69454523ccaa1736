// The files of the pupil's work, free of Qt: the name line at the top of a saved display,
// the text file of "Speichern unter…" and "Öffnen…", and the kept work (work.kalvora) that
// the window puts back at the next start.
//
//   const std::string file = SavedTextFile("Müller, Anna", "15.12.2026", displayText);
//   const std::string text = OpenedText(file);  // the display, the name line left out
//   std::string bytes = WorkFileBytes(work);     // work.kalvora
//   TWorkFileRead read = ReadWorkFile(bytes);    // views into bytes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/marks.h"
#include "practice/level.h"

namespace kalvora {

// The comment line "# Kalvora: <Name>, <date>" that names the pupil of a saved display. The
// name is everything between "Kalvora:" and the last comma, so that «Müller, Anna» stays
// whole; without a comma all of it is the name.
struct TNameLine {
  std::string Name;
  std::string Date;
};
std::string NameLine(std::string_view name, std::string_view date);
// The name line's parts; nothing when line is no such line (blanks around it are allowed).
std::optional<TNameLine> ReadNameLine(std::string_view line);

// Who wrote each paragraph of the display, one letter each, in the kept work and between the
// window and a saved file; the paragraphs after the last letter are the pupil's.
inline constexpr char kPupilLetter = 'p';
inline constexpr char kTaskLetter = 't';    // a task of "&Aufgabe" or of a sheet
inline constexpr char kShownLetter = 's';   // "&Rechenschritt"
inline constexpr char kHintLetter = 'h';    // "&Tipp"'s line
inline constexpr char kStruckLetter = 'x';  // struck by "&Tipp"
char MarkLetter(TLineMark mark);
TLineMark MarkOfLetter(char letter);  // None for a letter of no mark

// The display as a saved text file holds it.
struct TSavedDisplay {
  std::string Text;   // the display's text (UTF-8, lines ending in '\n'; the last may not)
  std::string Roles;  // a letter per line, as above
  std::string Sheet;  // the code of the sheet the work comes from, "" when none
};

// A saved display: the name line, "# Blatt: <code>" when the work comes from a sheet, then
// the display's lines, each written by the program marked with its role («  # Tipp»,
// check/marks.h), the pupil's as they are.
std::string SavedTextFile(std::string_view name, std::string_view date,
                          const TSavedDisplay& display);
// What a text file puts into the display: its lines (UTF-8, else read as Latin-1) joined by
// '\n' with a first name line and a sheet line after it left out and the marks read back
// into roles; a file that ends with a line break leaves a fresh line at the end, as the
// display was when it was saved. A file without marks is all the pupil's.
TSavedDisplay OpenedText(std::string_view file);

// The kept work, as views into the bytes it was read from or is written from.
struct TWorkFileParts {
  std::string_view Text;   // the display's text, UTF-8 (checked as it is put back)
  std::string_view Roles;  // one letter per paragraph
  int64_t Caret = 0;       // the caret's position in Text
  TLevelState Level;
  std::string Name;   // the name for "Speichern unter…"
  std::string Sheet;  // the code of the sheet the work comes from, "" when none
};

// The format of work.kalvora; a file of a later format is not read (a later program wrote
// it).
inline constexpr int kWorkFormat = 1;

// The whole file: a first line naming the format, a line of JSON with the small parts and
// the sizes of the two large ones, then the text and the letters. The large parts stay out
// of the JSON, so that a display of megabytes is read without parsing and escaping it.
std::string WorkFileBytes(const TWorkFileParts& work);

struct TWorkFileRead {
  enum TState : uint8_t { Read, Damaged, Later } State = Damaged;
  TWorkFileParts Work;  // when Read: views into the bytes given
};
TWorkFileRead ReadWorkFile(std::string_view bytes);

}  // namespace kalvora
