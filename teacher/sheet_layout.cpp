// The pages of a worksheet and of its key: strips across the page (a row of text, a ruled
// line, a gap) laid out from top to bottom and broken into pages.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "practice/tasks.h"
#include "teacher/sheet.h"
#include "teacher/sheet_layout.h"

namespace kalvora {

namespace {

constexpr double kColumnGapMm = 8;  // between the two columns
constexpr double kRoomMm = 8;       // a ruled line: room for one handwritten step
constexpr double kTaskGapMm = 3;    // above a row of tasks
constexpr double kKeyGapMm = 2.5;   // above a row of the key
constexpr double kLabelGapMm = 2;   // between a task's number and the task
constexpr double kFieldsMm = 10;    // the row of Name, Klasse and Datum
constexpr double kHeadGapMm = 2;    // below the code, the title and the fields
constexpr double kCodeGapMm = 2;    // between «Blatt» and the code, and before the title's end
constexpr const char* kCodeLabel = "Blatt";
constexpr const char* kKeyHeading = "Lösungen";
constexpr const char* kFieldNames[] = {"Name", "Klasse", "Datum"};

// A strip across the page: its items, placed within it (Y from the strip's top).
struct TStrip {
  double Height = 0;
  std::vector<TSheetItem> Items;
  int Group = 0;            // the strips of a group stay on one page when they fit on one
  bool BesideCode = false;  // may stand beside the code at the top of a page
  bool NewPage = false;     // begins a page
};

// The width of the code with «Blatt» before it: the title stays clear of it.
double CodeBoxWidth(const std::string& code, const TSheetTextWidth& width) {
  return width(TSheetFont::Text, kCodeLabel) + kCodeGapMm + width(TSheetFont::Code, code);
}

// text in rows as wide as width at most, one strip each, starting at x.
void AddText(std::vector<TStrip>& strips, TSheetRole role, TSheetFont font, const std::string& text,
             double x, double width, int group, bool besideCode, const TSheetTextWidth& measure) {
  const double height = SheetRowMm(font);
  for (std::string& row :
       WrapText(text, width, [&](std::string_view t) { return measure(font, t); })) {
    TStrip strip{height, {}, group, besideCode, false};
    strip.Items.push_back({role, font, std::move(row), x, 0, width, height, -1});
    strips.push_back(std::move(strip));
  }
}

void AddGap(std::vector<TStrip>& strips, double height, int group) {
  strips.push_back({height, {}, group, false, false});
}

// «Name: ____  Klasse: ____  Datum: ____» across the page.
void AddFields(std::vector<TStrip>& strips, int group, const TSheetTextWidth& width) {
  static constexpr double kShares[] = {0.5, 0.2, 0.3};
  TStrip strip{kFieldsMm, {}, group, false, false};
  const double row = SheetRowMm(TSheetFont::Text);
  const double top = kFieldsMm - row - 1.5;
  double x = 0;
  for (size_t i = 0; i < std::size(kFieldNames); ++i) {
    const std::string label = std::string(kFieldNames[i]) + ":";
    const double labelWidth = width(TSheetFont::Text, label);
    const double end = x + kShares[i] * kSheetAreaWidthMm - (i + 1 < std::size(kShares) ? 4 : 0);
    strip.Items.push_back(
        {TSheetRole::Field, TSheetFont::Text, label, x, top, labelWidth, row, -1});
    const double start = x + labelWidth + 1.5;
    strip.Items.push_back(
        {TSheetRole::FieldRule, TSheetFont::Text, "", start, top, end - start, row, -1});
    x += kShares[i] * kSheetAreaWidthMm;
  }
  strips.push_back(std::move(strip));
}

// A grid of numbered cells, row by row: two cells side by side where both fit a column, else
// one alone, across the page when it does not fit a column. A cell is its number and its rows of
// text, then Room ruled lines.
struct TGrid {
  TSheetRole LabelRole, TextRole;
  TSheetFont Font;
  double Indent = 0;  // from the cell's left edge to its text
  double Gap = 0;     // above each row of cells
  int Room = 0;
  std::function<bool(size_t cell)> FitsColumn;  // whether the cell fits one column of two
};

constexpr double kHalfWidthMm = (kSheetAreaWidthMm - kColumnGapMm) / 2;

// cells[i]: the lines of cell i, each wrapped to its column.
void AddGrid(std::vector<TStrip>& strips, const TGrid& grid,
             const std::vector<std::vector<std::string>>& cells, int& group,
             const TSheetTextWidth& width) {
  const double rowHeight = SheetRowMm(grid.Font);
  const auto measure = [&](std::string_view t) { return width(grid.Font, t); };
  for (size_t first = 0; first < cells.size();) {
    const bool paired =
        first + 1 < cells.size() && grid.FitsColumn(first) && grid.FitsColumn(first + 1);
    const size_t last = first + (paired ? 2 : 1);
    // A cell alone in its row keeps the width of a column when it fits one.
    const double columnWidth = paired || grid.FitsColumn(first) ? kHalfWidthMm : kSheetAreaWidthMm;
    const double textWidth = columnWidth - grid.Indent;
    const auto left = [&](size_t cell) {
      return static_cast<double>(cell - first) * (columnWidth + kColumnGapMm);
    };
    ++group;
    AddGap(strips, grid.Gap, group);
    std::vector<std::vector<std::string>> rows(last - first);
    size_t height = 0;
    for (size_t c = first; c < last; ++c) {
      for (const std::string& line : cells[c]) {
        for (std::string& row : WrapText(line, textWidth, measure))
          rows[c - first].push_back(std::move(row));
      }
      height = std::max(height, rows[c - first].size());
    }
    for (size_t k = 0; k < height; ++k) {
      TStrip strip{rowHeight, {}, group, false, false};
      for (size_t c = first; c < last; ++c) {
        if (k >= rows[c - first].size()) continue;
        const int task = static_cast<int>(c);
        if (k == 0) {
          strip.Items.push_back({grid.LabelRole, grid.Font, std::to_string(c + 1) + ".", left(c), 0,
                                 grid.Indent, rowHeight, task});
        }
        strip.Items.push_back({grid.TextRole, grid.Font, std::move(rows[c - first][k]),
                               left(c) + grid.Indent, 0, textWidth, rowHeight, task});
      }
      strips.push_back(std::move(strip));
    }
    for (int r = 0; r < grid.Room; ++r) {
      TStrip strip{kRoomMm, {}, group, false, false};
      for (size_t c = first; c < last; ++c) {
        strip.Items.push_back({TSheetRole::Room, grid.Font, "", left(c) + grid.Indent, 0, textWidth,
                               kRoomMm, static_cast<int>(c)});
      }
      strips.push_back(std::move(strip));
    }
    first = last;
  }
}

// Room for the numbers 1. to count. in font, a monospaced one: the last is the widest.
double LabelIndent(size_t count, TSheetFont font, const TSheetTextWidth& width) {
  return width(font, std::to_string(count) + ".") + kLabelGapMm;
}

std::string CodeOf(const TSheet& sheet) {
  return SheetCodeText({sheet.Options.Level, sheet.Options.Count, sheet.Options.Seed});
}

void AddTasks(std::vector<TStrip>& strips, const TSheet& sheet, int& group,
              const TSheetTextWidth& width) {
  const std::string& title = sheet.Options.Title;
  const double titleWidth = kSheetAreaWidthMm - CodeBoxWidth(CodeOf(sheet), width) - 2 * kCodeGapMm;
  AddText(strips, TSheetRole::Title, TSheetFont::Title, title, 0, titleWidth, group, true, width);
  AddGap(strips, kHeadGapMm, group);
  AddFields(strips, group, width);
  AddGap(strips, kHeadGapMm, group);

  TGrid grid{.LabelRole = TSheetRole::TaskLabel,
             .TextRole = TSheetRole::Task,
             .Font = TSheetFont::Task,
             .Indent = 0,
             .Gap = kTaskGapMm,
             .Room = SheetRoomLines(sheet.Options.Level),
             .FitsColumn = {}};
  grid.Indent = LabelIndent(sheet.Tasks.size(), grid.Font, width);
  grid.FitsColumn = [&](size_t task) {
    return width(grid.Font, sheet.Tasks[task]) <= kHalfWidthMm - grid.Indent;
  };
  std::vector<std::vector<std::string>> cells;
  cells.reserve(sheet.Tasks.size());
  for (const std::string& task : sheet.Tasks)
    cells.push_back({task});
  AddGrid(strips, grid, cells, group, width);
}

void AddKey(std::vector<TStrip>& strips, const TSheet& sheet, int& group,
            const TSheetTextWidth& width) {
  const double titleWidth = kSheetAreaWidthMm - CodeBoxWidth(CodeOf(sheet), width) - 2 * kCodeGapMm;
  ++group;
  AddText(strips, TSheetRole::Heading, TSheetFont::Title, kKeyHeading, 0, titleWidth, group, true,
          width);
  AddText(strips, TSheetRole::Title, TSheetFont::Text, sheet.Options.Title, 0, titleWidth, group,
          true, width);
  AddGap(strips, kHeadGapMm, group);
  // The key's lines wrap within their column where they are too long for it.
  TGrid grid{.LabelRole = TSheetRole::KeyLabel,
             .TextRole = TSheetRole::KeyLine,
             .Font = TSheetFont::Key,
             .Indent = 0,
             .Gap = kKeyGapMm,
             .Room = 0,
             .FitsColumn = [](size_t) { return true; }};
  grid.Indent = LabelIndent(sheet.Key.size(), grid.Font, width);
  AddGrid(strips, grid, sheet.Key, group, width);
}

// The strips on pages, each page with the code at its top right and «Seite p von n» at its
// foot. A group goes to a fresh page when it does not fit the rest of this one but fits a page.
TSheetDocument Paginate(std::string title, const std::string& code,
                        const std::vector<TStrip>& strips, const TSheetTextWidth& width) {
  const double codeRow = SheetRowMm(TSheetFont::Code);
  const double smallRow = SheetRowMm(TSheetFont::Small);
  const double textRow = SheetRowMm(TSheetFont::Text);
  const double top = codeRow + kHeadGapMm;  // below the code
  const double bottom = kSheetAreaHeightMm - smallRow - 1;
  TSheetDocument document{std::move(title), {TSheetPage{}}};
  double y = 0;
  const auto newPage = [&] {
    document.Pages.emplace_back();
    y = 0;
  };
  int group = -1;
  for (size_t i = 0; i < strips.size(); ++i) {
    const TStrip& strip = strips[i];
    if (strip.NewPage) {
      if (!document.Pages.back().Items.empty()) newPage();
      group = -1;
      continue;
    }
    const auto start = [&] { return strip.BesideCode ? y : std::max(y, top); };
    const bool empty = document.Pages.back().Items.empty();
    if (strip.Group != group) {
      group = strip.Group;
      double total = 0;
      for (size_t k = i; k < strips.size() && !strips[k].NewPage && strips[k].Group == group; ++k)
        total += strips[k].Height;
      if (!empty && start() + total > bottom && top + total <= bottom) newPage();
    }
    if (!document.Pages.back().Items.empty() && start() + strip.Height > bottom) newPage();
    const double at = start();
    for (TSheetItem item : strip.Items) {
      item.Y += at;
      document.Pages.back().Items.push_back(std::move(item));
    }
    y = at + strip.Height;
  }

  const double codeWidth = width(TSheetFont::Code, code);
  const double labelWidth = width(TSheetFont::Text, kCodeLabel);
  const double codeX = kSheetAreaWidthMm - codeWidth;
  const size_t pages = document.Pages.size();
  for (size_t p = 0; p < pages; ++p) {
    std::vector<TSheetItem>& items = document.Pages[p].Items;
    items.push_back({TSheetRole::CodeLabel, TSheetFont::Text, kCodeLabel,
                     codeX - kCodeGapMm - labelWidth, codeRow - textRow - 0.6, labelWidth, textRow,
                     -1});
    items.push_back({TSheetRole::Code, TSheetFont::Code, code, codeX, 0, codeWidth, codeRow, -1});
    const std::string footer = "Seite " + std::to_string(p + 1) + " von " + std::to_string(pages);
    const double footerWidth = width(TSheetFont::Small, footer);
    items.push_back({TSheetRole::Footer, TSheetFont::Small, footer, kSheetAreaWidthMm - footerWidth,
                     kSheetAreaHeightMm - smallRow, footerWidth, smallRow, -1});
  }
  return document;
}

}  // namespace

int SheetRoomLines(int level) {
  // Each click works at least one operation, so a task takes at most as many steps.
  return LevelBounds(level).MaxOperations;
}

std::vector<std::string> WrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure) {
  // Where each character begins, and the end: rows break between characters only.
  std::vector<size_t> starts;
  starts.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  const size_t count = starts.size() - 1;
  const auto piece = [&](size_t from, size_t length) {
    return text.substr(starts[from], starts[from + length] - starts[from]);
  };
  const auto fits = [&](size_t from, size_t length) {
    return measure(piece(from, length)) <= width;
  };
  const auto trimmed = [](std::string_view row) {
    while (!row.empty() && row.front() == ' ')
      row.remove_prefix(1);
    while (!row.empty() && row.back() == ' ')
      row.remove_suffix(1);
    return std::string(row);
  };

  // Each row is found by doubling and then halving its length, so that a long text costs a
  // few measurements of each row rather than of the rest of the text.
  std::vector<std::string> rows;
  size_t from = 0;
  for (;;) {
    // Blanks where a row breaks go with the break.
    if (!rows.empty()) {
      while (from < count && text[starts[from]] == ' ')
        ++from;
    }
    const size_t rest = count - from;
    size_t fit = 1, tooLong = 2;  // fit fits (or is one character), tooLong does not
    while (tooLong <= rest && fits(from, tooLong)) {
      fit = tooLong;
      tooLong *= 2;
    }
    if (tooLong > rest) {
      if (rest <= 1 || fits(from, rest)) {
        if (rest > 0 || rows.empty()) rows.push_back(trimmed(piece(from, rest)));
        break;
      }
      tooLong = rest;
    }
    while (tooLong - fit > 1) {
      const size_t middle = fit + (tooLong - fit) / 2;
      (fits(from, middle) ? fit : tooLong) = middle;
    }
    // After the last blank within fit + 1 characters: a blank that would just overhang breaks.
    size_t cut = fit;
    for (size_t b = fit; b >= 1; --b) {
      if (text[starts[from + b]] == ' ') {
        cut = b + 1;
        break;
      }
    }
    rows.push_back(trimmed(piece(from, cut)));
    from += cut;
  }
  return rows;
}

TSheetDocument SheetLayout(const TSheet& sheet, const TSheetTextWidth& width) {
  std::vector<TStrip> strips;
  int group = 0;
  AddTasks(strips, sheet, group, width);
  if (sheet.Options.Key) {
    strips.push_back({0, {}, ++group, false, true});
    AddKey(strips, sheet, group, width);
  }
  return Paginate(sheet.Options.Title, CodeOf(sheet), strips, width);
}

TSheetDocument KeyLayout(const TSheet& sheet, const TSheetTextWidth& width) {
  std::vector<TStrip> strips;
  int group = 0;
  AddKey(strips, sheet, group, width);
  return Paginate(std::string(kKeyHeading) + " – " + sheet.Options.Title, CodeOf(sheet), strips,
                  width);
}

}  // namespace kalvora
