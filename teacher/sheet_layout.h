// The pages of a worksheet or of its key, laid out: what teacher/sheet makes and the PDF writer
// (print/sheet_pdf, a module of its own) draws. Plain data in millimetres, so that the module
// needs nothing else of the practice code and the layout is tested without Qt: the writer
// only measures text (TSheetTextWidth) and draws each item where the layout put it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// A4 upright. Every position is in millimetres from the top left corner of the area inside
// the margins.
inline constexpr double kSheetPageWidthMm = 210, kSheetPageHeightMm = 297;
inline constexpr double kSheetMarginXMm = 13, kSheetMarginYMm = 10;
inline constexpr double kSheetAreaWidthMm = kSheetPageWidthMm - 2 * kSheetMarginXMm;
inline constexpr double kSheetAreaHeightMm = kSheetPageHeightMm - 2 * kSheetMarginYMm;
// A4 on its side, with the same margins to the left and right and at the top and bottom.
inline constexpr double kLandscapeAreaWidthMm = kSheetPageHeightMm - 2 * kSheetMarginXMm;
inline constexpr double kLandscapeAreaHeightMm = kSheetPageWidthMm - 2 * kSheetMarginYMm;

// The fonts of a sheet: DejaVu Sans, and DejaVu Sans Mono for terms and the code, so that
// the characters of a term line up from one line to the next.
enum class TSheetFont : uint8_t {
  Title,  // the title and «Lösungen»
  Text,   // the fields' names, «Blatt» before the code, the title under «Lösungen»
  Small,  // «Seite 1 von 2»
  Task,   // a task and its number
  Key,    // a line of the key and its number
  Code,   // the sheet's code, large on every page
  // The class overview's tables: a table's name, its column heads, its cells.
  TableName,
  CellHead,
  Cell,
};

struct TSheetFontStyle {
  bool Mono = false;
  bool Bold = false;
  double Points = 11;
};

inline constexpr TSheetFontStyle kSheetFonts[] = {
    {false, true, 16}, {false, false, 11},  {false, false, 8},
    {true, false, 12}, {true, false, 10.5}, {true, true, 18},
    {false, true, 12}, {false, true, 8.5},  {false, false, 8.5},
};

constexpr const TSheetFontStyle& SheetFontStyle(TSheetFont font) {
  return kSheetFonts[static_cast<size_t>(font)];
}

// The height of a row of text in font: its size and a quarter of it between rows.
constexpr double SheetRowMm(TSheetFont font) {
  return SheetFontStyle(font).Points * 1.25 * 25.4 / 72;
}

// The width in millimetres of UTF-8 text in font, as the PDF writer draws it.
using TSheetTextWidth = std::function<double(TSheetFont font, std::string_view text)>;

enum class TSheetRole : uint8_t {
  Title,      // a row of the title
  Heading,    // «Lösungen», above the key
  Field,      // «Name:», «Klasse:», «Datum:»
  FieldRule,  // the line to write the field on
  CodeLabel,  // «Blatt», before the code
  Code,       // the sheet's code «2-12-4711», at the top right of every page
  Footer,     // «Seite 1 von 2»
  TaskLabel,  // «12.»
  Task,       // a row of the task as the sheet prints it
  Room,       // a ruled line under a task to write a step on
  KeyLabel,   // «12.» before the first line of a task's key
  KeyLine,    // a row of a line of the key
  // The class overview's tables.
  TableName,   // «Schüler», above its table
  ColumnHead,  // a row of a column's name
  Cell,        // a row of a cell's text
  HeadRule,    // the line under the column heads
  RowRule,     // a thin line under a row
};

// One thing drawn on a page. Text is drawn at the left of its box, centred in its height; a
// rule (Text empty: FieldRule, Room) is a line along the bottom of its box.
struct TSheetItem {
  TSheetRole Role = TSheetRole::Room;
  TSheetFont Font = TSheetFont::Text;
  std::string Text;
  double X = 0, Y = 0;  // the box's top left corner
  double Width = 0, Height = 0;
  int Task = -1;  // for a task's items and its key's: the task's index, from 0
};

struct TSheetPage {
  std::vector<TSheetItem> Items;
};

// One PDF file.
struct TSheetDocument {
  std::string Title;  // the file's title
  std::vector<TSheetPage> Pages;
  bool Landscape = false;  // A4 on its side (kLandscapeAreaWidthMm and ...HeightMm)
};

}  // namespace kalvora
