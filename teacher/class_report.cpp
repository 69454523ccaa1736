// The tables of a class's grades, and their layout as the printable class overview.
#include "teacher/class_report.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/check_messages.h"

namespace kalvora {

namespace {

// The columns of the counts, in the order of both summaries.
constexpr const char* kRightWords = "richtig";
constexpr const char* kRightWithHelpWords = "richtig mit Hilfe";

// A row's Detail can hold a rule's name, the operation that went wrong, or the mark for skipped
// steps. Only the two rule names belong to the kind of a mistake, so the callers ask here before
// they group by the detail.
bool IsRule(std::string_view detail) {
  return detail == texts::RuleName(texts::TRule::PointBeforeLine) ||
         detail == texts::RuleName(texts::TRule::LeftToRight);
}

// The counts as the summaries show them: right without help and with help apart, then
// the other statuses in their order.
void AddCounts(std::vector<TReportCell>& cells, const std::array<size_t, kGradeStatuses>& counts,
               size_t rightWithHelp, bool notOnSheet) {
  // Rows right with help are also counted under Right, so the subtraction splits one count in two:
  // 7 right, 2 of them with help, gives the cells 5 and 2. rightWithHelp must not exceed the count
  // of Right, as size_t would wrap.
  const size_t right = counts[static_cast<size_t>(TGradeStatus::Right)];
  cells.push_back(TReportCell::Count(right - rightWithHelp));
  cells.push_back(TReportCell::Count(rightWithHelp));
  for (const TGradeStatus status : {TGradeStatus::Wrong, TGradeStatus::Unfinished,
                                    TGradeStatus::Missing, TGradeStatus::Shown}) {
    cells.push_back(TReportCell::Count(counts[static_cast<size_t>(status)]));
  }
  if (notOnSheet)
    cells.push_back(TReportCell::Count(counts[static_cast<size_t>(TGradeStatus::NotOnSheet)]));
}

// The names for the cells that AddCounts pushes. Both must go through the statuses in the same
// order and get the same notOnSheet, or the counts stand under the wrong names.
std::vector<std::string> CountColumns(bool notOnSheet) {
  std::vector<std::string> columns = {kRightWords, kRightWithHelpWords};
  for (const TGradeStatus status :
       {TGradeStatus::Wrong, TGradeStatus::Unfinished, TGradeStatus::Missing, TGradeStatus::Shown})
    columns.emplace_back(StatusWord(status));
  if (notOnSheet) columns.emplace_back(StatusWord(TGradeStatus::NotOnSheet));
  return columns;
}

// Zero means «none» for a task's number and for a wrong line, so it gives an empty text instead of
// «0».
std::string NumberText(size_t number) {
  return number == 0 ? std::string() : std::to_string(number);
}

}  // namespace

const char* StatusWord(TGradeStatus status) {
  static constexpr const char* kWords[] = {
      "richtig", "falsch", "nicht fertig", "fehlt", "nicht auf dem Blatt", "vorgerechnet",
  };
  // The status is the index, so kWords must keep the order of TGradeStatus and needs an entry for
  // each of its values.
  return kWords[static_cast<size_t>(status)];
}

std::string ReasonWord(std::string_view reason) {
  static constexpr std::pair<std::string_view, const char*> kWords[] = {
      {"not-a-term", "kein Term"},
      {"unchanged", "nichts gerechnet"},
      {"value", "falsch gerechnet"},
      {"fault", "nicht rechenbar"},
      {"after-end", "nach dem Ergebnis weitergeschrieben"},
      {"order", "falsche Reihenfolge"},
      {"changed", "Wert verändert"},
      {"too-long", "Zeile zu lang"},
      {"sign", "Vorzeichen verdreht"},
      {"ahead", "ohne Zwischenschritte"},
  };
  // A name that is not in the table falls through and comes back as it is; an empty reason
  // therefore stays empty.
  for (const auto& [name, words] : kWords) {
    if (name == reason) return words;
  }
  return std::string(reason);
}

std::string MistakeWords(const TGradeRow& row) {
  std::string words = ReasonWord(row.Reason);
  // An operation as detail is left out on purpose. Wrong results at 4·5 and at 2+3 both become
  // «falsch gerechnet» and count as one mistake in the table of tasks, where these words are the
  // key.
  if (IsRule(row.Detail)) words += ": " + row.Detail;
  return words;
}

void TClassReport::Add(const TPupilGrade& pupil) {
  if (pupil.NotText != TNotText::Text) return;
  TPupilLine line{pupil.Pupil, pupil.Sheet, pupil.Counts, 0, {}};
  // The kinds of mistake this pupil has already made. Rows rises with each wrong row, Pupils only
  // when the kind is new in this set: three rows of one kind from one pupil add 3 to Rows and 1 to
  // Pupils.
  std::set<std::pair<std::string, std::string>> mistakes;
  std::vector<TTaskLine>& tasks = TaskLines[pupil.Sheet];
  for (const TGradeRow& row : pupil.Rows) {
    const bool helped = row.Status == TGradeStatus::Right && row.Help > 0;
    line.RightWithHelp += helped;
    if (row.Number != 0) {
      // Numbers start at one, and zero was ruled out above, so the index cannot wrap. If number 3
      // comes first, three entries are made, and 1 and 2 keep an empty Task until a pupil's row
      // fills them. The reference to the entry is taken after the resize, which may move the
      // entries.
      if (tasks.size() < row.Number) tasks.resize(row.Number);
      TTaskLine& task = tasks[row.Number - 1];
      if (task.Task.empty()) task.Task = row.Task;
      ++task.Counts[static_cast<size_t>(row.Status)];
      task.RightWithHelp += helped;
      if (row.WrongLine != 0) ++task.Mistakes[MistakeWords(row)];
    }
    if (row.WrongLine != 0) {
      // The key for MistakeLines: the reason, and the rule if one was broken. Other details become
      // empty, so that each operation does not open a kind of its own.
      const std::pair<std::string, std::string> kind{row.Reason,
                                                     IsRule(row.Detail) ? row.Detail : ""};
      ++MistakeLines[kind].Rows;
      if (mistakes.insert(kind).second) ++MistakeLines[kind].Pupils;
      // The first in the order of the rows. The grader puts these in the order of the sheet's
      // tasks, with rows that are not on the sheet last, so this need not be the mistake that
      // comes first in the pupil's file.
      if (line.FirstMistake.empty()) {
        line.FirstMistake =
            (row.Number != 0 ? "Aufgabe " + std::to_string(row.Number) : "«" + row.Task + "»") +
            ", Zeile " + std::to_string(row.WrongLine) + ": " + MistakeWords(row);
        // MistakeWords has already written a rule, so only another detail follows in brackets.
        if (!IsRule(row.Detail) && !row.Detail.empty())
          line.FirstMistake += " (" + row.Detail + ")";
      }
    }
    // The summaries are complete for this row by now. Neither leaving out the single rows nor
    // reaching their limit changes a count above.
    if (!KeepSingle) continue;
    if (SingleRows.size() >= kMostReportRows) {
      ++SingleLeftOut;
      continue;
    }
    // The cells must stay in the order of the column names in Single(). A missing number is marked
    // as text, so that the empty cell is not taken for a count. «ahead» is the detail of a right
    // row with skipped steps and is put into words here.
    SingleRows.push_back({{pupil.Pupil},
                          {pupil.Sheet},
                          {NumberText(row.Number), row.Number != 0},
                          {row.Task},
                          {StatusWord(row.Status)},
                          TReportCell::Count(row.Help),
                          {NumberText(row.WrongLine), row.WrongLine != 0},
                          {row.WrongText},
                          {row.Reason.empty() ? std::string() : ReasonWord(row.Reason)},
                          {row.Detail == "ahead" ? ReasonWord(row.Detail) : row.Detail}});
  }
  PupilLines.push_back(std::move(line));
}

TReportTable TClassReport::Pupils() const {
  TReportTable table{"Schüler", {"Schüler", "Blatt"}, {}, 0};
  for (std::string& column : CountColumns(true))
    table.Columns.push_back(std::move(column));
  table.Columns.emplace_back("erster Fehler");
  for (const TPupilLine& line : PupilLines) {
    std::vector<TReportCell> cells = {{line.Pupil}, {line.Sheet}};
    AddCounts(cells, line.Counts, line.RightWithHelp, true);
    cells.push_back({line.FirstMistake});
    table.Rows.push_back(std::move(cells));
  }
  return table;
}

TReportTable TClassReport::Tasks() const {
  TReportTable table{"Aufgaben", {"Blatt", "Nr.", "Aufgabe"}, {}, 0};
  // No column for rows that are not on the sheet: they carry number 0, so Add never puts them into
  // a task's line. AddTaskRow passes the same false to AddCounts.
  for (std::string& column : CountColumns(false))
    table.Columns.push_back(std::move(column));
  table.Columns.emplace_back("häufigster Fehler");
  for (const auto& [sheet, tasks] : TaskLines) {
    for (size_t number = 1; number <= tasks.size(); ++number) {
      const TTaskLine& task = tasks[number - 1];
      if (task.Task.empty()) continue;  // no row of a pupil had it
      AddTaskRow(table, sheet, number, task);
    }
  }
  return table;
}

void TClassReport::AddTaskRow(TReportTable& table, const std::string& sheet, size_t number,
                              const TTaskLine& task) {
  std::vector<TReportCell> cells = {{sheet}, TReportCell::Count(number), {task.Task}};
  AddCounts(cells, task.Counts, task.RightWithHelp, false);
  // The most frequent; of equally frequent ones the first in the order of the words.
  const auto most =
      std::max_element(task.Mistakes.begin(), task.Mistakes.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  // A task without mistakes has an empty map, for which max_element returns end; it must not be
  // dereferenced, and the cell stays empty. Otherwise the cell reads like «falsch gerechnet
  // (3-mal)».
  cells.push_back({most == task.Mistakes.end()
                       ? std::string()
                       : most->first + " (" + std::to_string(most->second) + "-mal)"});
  table.Rows.push_back(std::move(cells));
}

TReportTable TClassReport::Mistakes() const {
  TReportTable table{"Fehler", {"Fehler", "Regel", "Anzahl", "Schüler"}, {}, 0};
  std::vector<std::pair<std::pair<std::string, std::string>, TMistakeLine>> lines(
      MistakeLines.begin(), MistakeLines.end());
  // The map is ordered by reason and rule, so its lines are copied out to be sorted by frequency.
  // The stable sort keeps the map's order among equal counts, so the table does not depend on the
  // order in which pupils were added.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.second.Rows > b.second.Rows; });
  for (const auto& [kind, line] : lines) {
    table.Rows.push_back({{ReasonWord(kind.first)},
                          {kind.second},
                          TReportCell::Count(line.Rows),
                          TReportCell::Count(line.Pupils)});
  }
  return table;
}

TReportTable TClassReport::Single() const {
  return {"Einzeln",
          {"Schüler", "Blatt", "Nr.", "Aufgabe", "Bewertung", "Hilfen", "falsche Zeile",
           "falsche Zeile (Text)", "Fehler", "Einzelheit"},
          SingleRows,
          SingleLeftOut};
}

std::vector<TReportTable> TClassReport::Tables(bool single) const {
  std::vector<TReportTable> tables = {Pupils(), Tasks(), Mistakes()};
  // Both flags are needed: without KeepSingle no rows were collected, and the table would be there
  // but empty.
  if (single && KeepSingle) tables.push_back(Single());
  return tables;
}

// ---------------------------------------------------------------------------------------
// The class overview

namespace {

constexpr double kCellPadMm = 2;     // between a cell's text and the next column
constexpr double kTableGapMm = 7;    // above a table's name
constexpr size_t kMostCellRows = 3;  // a longer cell is cut with «…»
constexpr size_t kMostHeadRows = 5;  // a column's name
constexpr const char* kEllipsis = "…";

// The width of each column of a table: a column of counts as wide as the longest word of
// its name, the text columns sharing the rest (names and mistakes wide, the code narrow).
std::vector<double> ColumnWidths(const TReportTable& table, const TSheetTextWidth& width) {
  const size_t columns = table.Columns.size();
  std::vector<double> widths(columns, 0), shares(columns, 0);
  double fixed = 0, total = 0;
  for (size_t c = 0; c < columns; ++c) {
    const std::string& name = table.Columns[c];
    // The first row decides for the whole column. A table without rows has only text columns here,
    // and AddTable uses the same test to align them.
    const bool counts = !table.Rows.empty() && table.Rows.front()[c].Number;
    if (counts) {
      // At least wide enough for four digits, even under a short name.
      double widest = width(TSheetFont::Cell, "0000");
      size_t from = 0;
      // Measures word by word, since a name may wrap at its blanks. After the last word find
      // returns npos, min turns it into the size, and from passes the end, which stops the loop.
      while (from <= name.size()) {
        const size_t end = std::min(name.find(' ', from), name.size());
        widest = std::max(widest, width(TSheetFont::CellHead, name.substr(from, end - from)));
        from = end + 1;
      }
      widths[c] = widest + 2 * kCellPadMm;
      fixed += widths[c];
      continue;
    }
    double share = 2.5;
    if (name == "Blatt" || name == "Regel") share = 1.2;
    if (name == "erster Fehler" || name == "häufigster Fehler" || name == "Fehler") share = 4;
    if (name == "Schüler") share = 3;
    if (name == "Aufgabe") share = 3.5;
    shares[c] = share;
    total += share;
  }
  // With 200 mm left and the shares 3, 1.2 and 4 for «Schüler», «Blatt» and «erster Fehler», the
  // total is 8.2 and the first gets 200 · 3 / 8.2, about 73 mm. If the counts take more than the
  // page has, the text columns get zero and not a negative width.
  const double rest = std::max(0.0, kLandscapeAreaWidthMm - fixed);
  for (size_t c = 0; c < columns; ++c) {
    if (shares[c] > 0) widths[c] = rest * shares[c] / total;
  }
  return widths;
}

// text in rows of width at most, kMostCellRows of them; the last of them cut with «…» when
// more would follow.
std::vector<std::string> CellRows(const std::string& text, TSheetFont font, double width,
                                  const TSheetTextWidth& measure, size_t mostRows = kMostCellRows) {
  const auto of = [&](std::string_view t) { return measure(font, t); };
  // No more of a long text than its rows can show is wrapped.
  constexpr size_t kMostCellBytes = 400;
  std::string_view shown = text;
  if (shown.size() > kMostCellBytes) {
    size_t end = kMostCellBytes;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the limit falls inside one, the
    // cut moves back to its first byte, so no half character is left.
    while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
      --end;
    shown = shown.substr(0, end);
  }
  std::vector<std::string> rows = WrapText(shown, width, of);
  // A text cut at the byte limit can still wrap into few enough rows; it needs the sign too, since
  // its end is missing.
  if (shown.size() < text.size() && rows.size() <= mostRows) rows.back() += kEllipsis;
  if (rows.size() <= mostRows) return rows;
  rows.resize(mostRows);
  std::string& last = rows.back();
  // At worst the row becomes empty and only the sign remains, so the loop also ends in a column
  // narrower than the sign.
  while (!last.empty() && of(last + kEllipsis) > width) {
    // Back by one UTF-8 character.
    size_t end = last.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(last[end]) & 0xC0) == 0x80)
      --end;
    last.resize(end);
  }
  last += kEllipsis;
  return rows;
}

// Builds the document from top to bottom with Y as the cursor on the last page. Add places an item
// relative to the cursor without moving it, so several items can share a row; the caller then
// calls Advance. Finish comes last, as it moves the document out.
class TOverviewPages {
 public:
  TOverviewPages(std::string title, const TSheetTextWidth& width)
      : Width(width), Document{std::move(title), {TSheetPage{}}, true} {}

  double Top() const { return Y; }
  bool Fits(double height) const { return Y + height <= Bottom(); }
  void NewPage() {
    Document.Pages.emplace_back();
    Y = 0;
  }
  void Add(TSheetItem item) {
    item.Y += Y;
    Document.Pages.back().Items.push_back(std::move(item));
  }
  void Advance(double height) { Y += height; }

  // A table: its name, its head, its rows; the name and head again on each page it
  // continues on.
  void AddTable(const TReportTable& table) {
    std::vector<double> xs, widths;
    double x = 0;
    for (const double column : ColumnWidths(table, Width)) {
      xs.push_back(x);
      // The text gets the column less its padding, while x moves on by the full width; this keeps
      // the gap to the next column.
      widths.push_back(column - kCellPadMm);
      x += column;
    }
    // Counts stand at the right of their column, and so do their names.
    std::vector<bool> counts;
    for (size_t c = 0; c < table.Columns.size(); ++c)
      counts.push_back(!table.Rows.empty() && table.Rows.front()[c].Number);
    std::vector<std::vector<std::string>> head;
    for (size_t c = 0; c < table.Columns.size(); ++c)
      head.push_back(
          CellRows(table.Columns[c], TSheetFont::CellHead, widths[c], Width, kMostHeadRows));
    const double nameHeight = SheetRowMm(TSheetFont::TableName) + 1;
    const double headHeight = RowsHeight(head, TSheetFont::CellHead) + 0.8;

    const auto addHead = [&](bool continued) {
      const std::string name = continued ? table.Name + " (Fortsetzung)" : table.Name;
      Add({TSheetRole::TableName, TSheetFont::TableName, name, 0, 0, kLandscapeAreaWidthMm,
           SheetRowMm(TSheetFont::TableName), -1});
      Advance(nameHeight);
      AddRow(head, xs, widths, counts, TSheetRole::ColumnHead, TSheetFont::CellHead);
      Add({TSheetRole::HeadRule, TSheetFont::Text, "", 0, 0, kLandscapeAreaWidthMm, headHeight,
           -1});
      Advance(headHeight);
    };

    // The gap comes before the test for room, so it counts as used space. If a new page follows, Y
    // returns to 0 and the gap is gone.
    if (!Document.Pages.back().Items.empty()) Advance(kTableGapMm);
    // The name and head stay with the first row.
    const double firstRow = SheetRowMm(TSheetFont::Cell) + 0.8;
    // On a page that is still empty a new one would give no more room and only leave a blank page
    // behind.
    if (!Fits(nameHeight + headHeight + firstRow) && !Document.Pages.back().Items.empty())
      NewPage();
    addHead(false);
    if (table.Rows.empty()) {
      Add({TSheetRole::Cell, TSheetFont::Cell, "–", 0, 0, widths[0], firstRow, -1});
      Advance(firstRow);
      return;
    }
    for (const std::vector<TReportCell>& row : table.Rows) {
      std::vector<std::vector<std::string>> cells;
      for (size_t c = 0; c < row.size(); ++c)
        cells.push_back(CellRows(row[c].Text, TSheetFont::Cell, widths[c], Width));
      // Measured before anything is placed, because a row is never split: if it does not fit, it
      // moves whole to the next page, below the repeated head.
      const double height = RowsHeight(cells, TSheetFont::Cell) + 0.8;
      if (!Fits(height)) {
        NewPage();
        addHead(true);
      }
      AddRow(cells, xs, widths, counts, TSheetRole::Cell, TSheetFont::Cell);
      Add({TSheetRole::RowRule, TSheetFont::Text, "", 0, 0, kLandscapeAreaWidthMm, height, -1});
      Advance(height);
    }
    if (table.LeftOut > 0) {
      const std::string note = std::to_string(table.LeftOut) + " weitere Zeilen";
      Add({TSheetRole::Cell, TSheetFont::Cell, note, 0, 0, kLandscapeAreaWidthMm, firstRow, -1});
      Advance(firstRow);
    }
  }

  TSheetDocument Finish(const std::string& footerLeft) {
    const double smallRow = SheetRowMm(TSheetFont::Small);
    const size_t pages = Document.Pages.size();
    // Runs only after all tables are laid out, since «von» needs the final number of pages. The
    // items go straight into the page and not through Add, as their place is counted from the
    // page's top and not from the cursor.
    for (size_t p = 0; p < pages; ++p) {
      std::vector<TSheetItem>& items = Document.Pages[p].Items;
      const std::string footer = "Seite " + std::to_string(p + 1) + " von " + std::to_string(pages);
      const double footerWidth = Width(TSheetFont::Small, footer);
      items.push_back({TSheetRole::Footer, TSheetFont::Small, footerLeft, 0,
                       kLandscapeAreaHeightMm - smallRow, kLandscapeAreaWidthMm / 2, smallRow, -1});
      items.push_back({TSheetRole::Footer, TSheetFont::Small, footer,
                       kLandscapeAreaWidthMm - footerWidth, kLandscapeAreaHeightMm - smallRow,
                       footerWidth, smallRow, -1});
    }
    return std::move(Document);
  }

 private:
  // Only a reference: the function passed in must live as long as this object.
  const TSheetTextWidth& Width;
  TSheetDocument Document;
  double Y = 0;

  static double Bottom() { return kLandscapeAreaHeightMm - SheetRowMm(TSheetFont::Small) - 2; }

  static double RowsHeight(const std::vector<std::vector<std::string>>& cells, TSheetFont font) {
    // Starts at one, so a row whose cells are all empty still keeps the height of a line.
    size_t most = 1;
    for (const std::vector<std::string>& rows : cells)
      most = std::max(most, rows.size());
    return static_cast<double>(most) * SheetRowMm(font);
  }

  // The rows of each cell in its column; a count stands at its column's right.
  void AddRow(const std::vector<std::vector<std::string>>& cells, const std::vector<double>& xs,
              const std::vector<double>& widths, const std::vector<bool>& counts, TSheetRole role,
              TSheetFont font) {
    const double rowHeight = SheetRowMm(font);
    for (size_t c = 0; c < cells.size(); ++c) {
      const bool number = counts[c];
      for (size_t r = 0; r < cells[c].size(); ++r) {
        const std::string& text = cells[c][r];
        if (text.empty()) continue;
        const double textWidth = Width(font, text);
        // A count ends at the right edge of its column's text: with the column at 100, width 12
        // and a text 3 wide, it starts at 109.
        const double x = number ? xs[c] + widths[c] - textWidth : xs[c];
        // The 0.4 above the text is half of the 0.8 that AddTable adds to a row's height, so the
        // same space remains below. Change both together.
        Add({role, font, text, x, 0.4 + static_cast<double>(r) * rowHeight,
             number ? textWidth : widths[c], rowHeight, -1});
      }
    }
  }
};

}  // namespace

TSheetDocument ClassOverviewLayout(const TClassReport& report, const std::string& title,
                                   const std::string& date, const TSheetTextWidth& width) {
  const std::string heading = "Klassenübersicht";
  TOverviewPages pages(title.empty() ? heading : heading + " – " + title, width);
  const double titleRow = SheetRowMm(TSheetFont::Title);
  pages.Add(
      {TSheetRole::Title, TSheetFont::Title, heading, 0, 0, kLandscapeAreaWidthMm, titleRow, -1});
  pages.Advance(titleRow + 1);
  const std::string line = title.empty() ? date : title + " · " + date;
  const double textRow = SheetRowMm(TSheetFont::Text);
  // A long class name wraps into as many rows as it needs, and each moves the cursor, so the first
  // table starts below the last of them.
  for (std::string& row : WrapText(line, kLandscapeAreaWidthMm, [&](std::string_view t) {
         return width(TSheetFont::Text, t);
       })) {
    pages.Add({TSheetRole::Title, TSheetFont::Text, std::move(row), 0, 0, kLandscapeAreaWidthMm,
               textRow, -1});
    pages.Advance(textRow);
  }
  // Without the single rows, even if the report has kept them.
  for (const TReportTable& table : report.Tables(false))
    pages.AddTable(table);
  return pages.Finish(title.empty() ? heading : heading + " – " + title);
}

}  // namespace kalvora
