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

// A saved display: the name line, then the display's text (UTF-8, lines ending in '\n') as it
// is, a last line without a line feed included.
std::string SavedTextFile(std::string_view name, std::string_view date, std::string_view text);
// What a text file puts into the display: its lines (UTF-8, else read as Latin-1) joined by
// '\n' with a first name line left out; a file that ends with a line break leaves a fresh
// line at the end, as the display was when it was saved.
std::string OpenedText(std::string_view file);

// Who wrote each paragraph of the kept display, one letter each; the paragraphs after the
// last letter are the pupil's.
inline constexpr char kPupilLetter = 'p';
inline constexpr char kTaskLetter = 't';
inline constexpr char kShownLetter = 's';
inline constexpr char kStruckLetter = 'x';

// The kept work, as views into the bytes it was read from or is written from.
struct TWorkFileParts {
  std::string_view Text;   // the display's text, UTF-8 (checked as it is put back)
  std::string_view Roles;  // one letter per paragraph
  int64_t Caret = 0;       // the caret's position in Text
  TLevelState Level;
  std::string Name;  // the name for "Speichern unter…"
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
