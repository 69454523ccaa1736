/*
 * Writes report tables to a temporary .xlsx file with libxlsxwriter and hands back the file's
 * bytes. WriteClassWorkbook makes the file and the workbook, lets WriteTable add one sheet per
 * table, closes the workbook, which is when the file is put together, and then reads it back. In
 * the library's constant-memory mode cells must come row by row from the top, the order WriteTable
 * keeps. A failing step ends the work with a reason in error, and the temporary file is removed
 * when the function returns.
 */
#include "print/class_xlsx.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace kalvora {

namespace {

// A cell holds at most this many characters; a longer text is cut.
constexpr size_t kMostCellChars = 32767;
constexpr size_t kRowsMeasured = 2000;  // rows looked at for a column's width
constexpr double kNarrowest = 6, kWidest = 60;

// Counts the bytes that do not continue a UTF-8 character: "Müller" is 7 bytes but 6 characters.
size_t Characters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// text cut to kMostCellChars characters at most.
std::string CellText(const std::string& text) {
  if (text.size() <= kMostCellChars) return text;
  size_t chars = 0, end = 0;
  for (; end < text.size(); ++end) {
    // Stops at the first byte of character 32767, so no character is split and one place is left
    // for the "…".
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && ++chars > kMostCellChars - 1)
      break;
  }
  return text.substr(0, end) + "…";
}

// A temporary file for the library to write into, removed when it goes out of scope.
class TTemporaryFile {
 public:
  TTemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    Path = std::string(dir && *dir ? dir : "/tmp") + "/kalvora-class-XXXXXX.xlsx";
    // Replaces the XXXXXX inside Path in place; 5 is the length of ".xlsx". The library opens the
    // file by name, so the descriptor is closed.
    const int fd = ::mkstemps(Path.data(), 5);
    if (fd < 0) {
      // Saved before another call can change errno; the empty Path tells the caller of the failure
      // and the destructor to remove nothing.
      Error = errno;
      Path.clear();
      return;
    }
    ::close(fd);
  }
  ~TTemporaryFile() {
    if (!Path.empty()) ::unlink(Path.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  std::string Path;
  int Error = 0;
};

bool Failed(lxw_error status, std::string& error) {
  if (status == LXW_NO_ERROR) return false;
  error = std::string("cannot write the workbook: ") + lxw_strerror(status);
  return true;
}

bool WriteTable(lxw_workbook* book, const TReportTable& table, lxw_format* head,
                std::string& error) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, table.Name.c_str());
  if (sheet == nullptr) {
    error = "cannot add the sheet " + table.Name + " to the workbook";
    return false;
  }
  std::vector<double> widths(table.Columns.size(), kNarrowest);
  for (size_t c = 0; c < table.Columns.size(); ++c) {
    widths[c] = std::max(widths[c], static_cast<double>(Characters(table.Columns[c])) + 2);
    if (Failed(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.Columns[c].c_str(),
                                      head),
               error))
      return false;
  }
  lxw_row_t r = 1;
  for (const std::vector<TReportCell>& row : table.Rows) {
    // Cells beyond the named columns are left out, as widths has one entry per column name.
    for (size_t c = 0; c < row.size() && c < widths.size(); ++c) {
      const TReportCell& cell = row[c];
      if (cell.Text.empty()) continue;
      const auto column = static_cast<lxw_col_t>(c);
      lxw_error status;
      if (cell.Number) {
        status = worksheet_write_number(sheet, r, column, std::strtod(cell.Text.c_str(), nullptr),
                                        nullptr);
      } else {
        status = worksheet_write_string(sheet, r, column, CellText(cell.Text).c_str(), nullptr);
      }
      if (Failed(status, error)) return false;
      if (r <= kRowsMeasured)
        widths[c] = std::max(widths[c], static_cast<double>(Characters(cell.Text)) + 1);
    }
    ++r;
  }
  if (table.LeftOut > 0) {
    const std::string note = std::to_string(table.LeftOut) +
                             " weitere Zeilen passen nicht in diese Tabelle (nur in der CSV-"
                             "Ausgabe von kalvora-term grade)";
    if (Failed(worksheet_write_string(sheet, r, 0, note.c_str(), nullptr), error)) return false;
  }
  for (size_t c = 0; c < widths.size(); ++c) {
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         std::min(widths[c], kWidest), nullptr);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  if (!table.Columns.empty()) {
    // r is now one past the last row, where the note goes, so with 3 rows the filter covers rows 0
    // to 3. With no rows it still reaches row 1. The test above keeps size() - 1 from wrapping.
    worksheet_autofilter(sheet, 0, 0, r > 1 ? r - 1 : 1,
                         static_cast<lxw_col_t>(table.Columns.size() - 1));
  }
  return true;
}

}  // namespace

bool WriteClassWorkbook(const std::vector<TReportTable>& tables, const std::string& title,
                        std::string& xlsx, std::string& error) {
  TTemporaryFile file;
  if (file.Path.empty()) {
    error = std::string("cannot make a temporary file: ") + std::strerror(file.Error);
    return false;
  }
  lxw_workbook_options options{};
  // Rows go out as they are written, strings inline: a class of big files stays small in
  // memory and quick.
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(file.Path.c_str(), &options);
  if (book == nullptr) {
    error = "cannot make the workbook";
    return false;
  }
  lxw_doc_properties properties{};
  std::string titleText = title;
  std::string creator = "Kalvora";
  properties.title = titleText.data();
  properties.author = creator.data();
  workbook_set_properties(book, &properties);
  // The workbook owns the format and frees it on closing, so one serves all sheets.
  lxw_format* head = workbook_add_format(book);
  format_set_bold(head);
  format_set_text_wrap(head);
  format_set_align(head, LXW_ALIGN_VERTICAL_TOP);
  bool written = true;
  for (const TReportTable& table : tables) {
    if (!WriteTable(book, table, head, error)) {
      written = false;
      break;
    }
  }
  // Closing frees the workbook, whatever became of it.
  const lxw_error closed = workbook_close(book);
  // Tested first, so that error keeps WriteTable's reason.
  if (!written) return false;
  if (Failed(closed, error)) return false;
  std::ifstream in(file.Path, std::ios::binary);
  std::ostringstream bytes;
  // Inserting from an empty file also sets the fail bit, so an empty file counts as unreadable.
  if (!in.is_open() || !(bytes << in.rdbuf())) {
    error = "cannot read the workbook back from " + file.Path;
    return false;
  }
  xlsx = std::move(bytes).str();
  return true;
}

// C linkage keeps the name unmangled, so that dlsym can find it by kClassXlsxModuleEntry; the
// parameters must match TClassXlsxModuleEntry, since a cast from a looked-up pointer checks
// nothing.
extern "C" __attribute__((visibility("default"))) bool kalvora_write_class_xlsx(
    const std::vector<TReportTable>& tables, const std::string& title, std::string& xlsx,
    std::string& error) {
  return WriteClassWorkbook(tables, title, xlsx, error);
}

}  // namespace kalvora
