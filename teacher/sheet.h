// Worksheets for a class, free of Qt: the tasks of `kalvora-term sheet`, their solutions as
// `kalvora-term steps` prints them, the text sheet that `grade --tasks` reads back, and the
// pages of the sheet and its key laid out, for the PDF writer (print/sheet_pdf) to draw.
//
//   const TSheet sheet = MakeSheet({.Level = 2, .Count = 20, .Seed = 7});
//   std::cout << SheetText(sheet);             // or: SheetLayout(sheet, width) for the PDF
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "step/plain_window.h"
#include "teacher/sheet_layout.h"

namespace kalvora {

// A step that has not ended after this many clicks is stopped.
inline constexpr int kMaxClicks = 1000;

// Clicks the step button on term until it is done (a single integer, a term the click left
// as it was, or a fault), calling onClick after each click. False when it ended in a fault
// or a compile error.
bool ClickThrough(const std::string& term, const std::function<void(const TClick&)>& onClick);

// The lines `kalvora-term steps` prints for term: each click's lines, and a message box's
// text as "Fehler: …".
std::vector<std::string> SolutionLines(const std::string& term);

struct TSheetOptions {
  int Level = 1;
  int Count = 20;
  uint64_t Seed = 0;  // the sheet's number: the same number gives the same sheet
  std::string Title;  // "" for the default title of the level
  bool Key = true;    // the key on pages of their own after the tasks (SheetLayout)
  // Tasks and solutions written as a school book writes them, «·», «:» and «|…|»; false: as
  // the step writes them, «*», «/» and «ABS(…)».
  bool SchoolSigns = true;
};

struct TSheet {
  TSheetOptions Options;  // with the title filled in
  std::vector<std::string> Tasks;
  std::vector<std::vector<std::string>> Solutions;  // SolutionLines of each task
  std::vector<std::vector<std::string>> Key;        // KeyLines of each task
};

// A term as a school book writes it: "*" as «·», "/" as «:», «ABS(a)» as «|a|». Read back
// through engine/school_signs.h it is the same term.
std::string SchoolText(std::string_view term);

std::string DefaultSheetTitle(int level);

// The most tasks a sheet holds.
inline constexpr int kMaxSheetTasks = 1000;

// A sheet's code: its level, count and number, written «2-12-4711». The same code always
// gives the same tasks.
struct TSheetCode {
  int Level = 1;
  int Count = 20;
  uint64_t Number = 0;
  friend bool operator==(const TSheetCode&, const TSheetCode&) = default;
};
std::string SheetCodeText(const TSheetCode& code);
// The code written in text (blanks around it allowed), nothing when text is no code of a
// level 1 to 3 and 1 to kMaxSheetTasks tasks.
std::optional<TSheetCode> ReadSheetCode(std::string_view text);

// The code of the sheet that options make.
TSheetCode SheetCodeOf(const TSheetOptions& options);

// The comment line that names a sheet, in the text sheet and in a pupil's saved work:
// «# Blatt: 2-12-4711».
std::string SheetCodeLine(const TSheetCode& code);
// What a line «# Blatt: …» names, blanks around it and its parts allowed: the text after
// "Blatt:", trimmed (ReadSheetCode tells whether it is a code); nothing for any other line.
std::optional<std::string_view> SheetCodeInLine(std::string_view line);

// The tasks of `kalvora-term task --level L --count N --seed S`, in school signs unless not.
std::vector<std::string> SheetTasksOf(const TSheetCode& code, bool schoolSigns = true);

// What «Arbeitsblatt…» puts into a pupil's step display: the tasks of a sheet in school signs,
// by the code the pupil typed or from the sheet's text file, and the sheet's code ("" when the
// file names none). Without tasks, Message tells the pupil why.
struct TGivenSheet {
  std::vector<std::string> Tasks;
  std::string Code;
  std::string Message;
};
TGivenSheet SheetOfCode(std::string_view typed);
// Every line of the file that is neither blank nor a comment or heading is a task; the code is
// that of the saved work's sheet line or of the last «# Blatt: …» line.
TGivenSheet SheetOfFile(std::string_view file);

// The key of a task: the task as the sheet prints it, then the further lines of its solution
// (SolutionLines), without the brackets the step writes where the tasks write none: around a
// negative number or a negated term at the start of a line or right after an opening bracket,
// so that «(-165)» is «-165» and «(-(91+(-196)))» is «-(91+(-196))». After an operator they
// stay, as in the tasks: «2*(-7)». task and solution in the step's signs.
std::vector<std::string> KeyLines(const std::string& task,
                                  const std::vector<std::string>& solution);

// The tasks are those of `kalvora-term task --level L --count N --seed S`.
TSheet MakeSheet(TSheetOptions options);

// Comment lines naming the sheet, its code the last of them, then one task per line.
std::string SheetText(const TSheet& sheet);

// The ruled lines under every task of a level: the same for each task, so that the room does
// not tell how many steps a task takes. Room for the most steps a task of the level takes.
int SheetRoomLines(int level);

// text broken into rows no wider than width (in the measure's units) after the last blank
// that fits, else anywhere between two characters: nothing is cut. Always one row at least.
std::vector<std::string> WrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure);

// The sheet's pages: on the first the title, fields for Name, Klasse and Datum, then the tasks
// numbered, each with SheetRoomLines ruled lines, in two columns where every task fits one;
// when Options.Key, the key on pages after them (as KeyLayout's). Every page carries the
// sheet's code at its top right and «Seite p von n» at its foot.
TSheetDocument SheetLayout(const TSheet& sheet, const TSheetTextWidth& width);

// The key alone: headed «Lösungen» and the sheet's title, each task's KeyLines numbered, in two
// columns, the code on every page.
TSheetDocument KeyLayout(const TSheet& sheet, const TSheetTextWidth& width);

}  // namespace kalvora
