// Grading a class, free of Qt: each block of a pupil's saved work is matched to the task of
// the sheet that has the same code, and judged by the check (check/check.h), with the roles
// that the file's marks give its lines (check/marks.h). The sheet is the one given, or the
// one that the file's «# Blatt:» line names. The rows are what `kalvora-term grade` prints
// as CSV or JSON.
//
//   TGrader grader(SheetTasks(FileLines(sheetFile)), "2-12-4711");  // or: TGrader grader;
//   const TPupilGrade pupil = grader.Grade(fileBytes, "anna.txt");
//
// A file is read a line at a time, a block checked as its lines come: grading takes time
// linear in the file and memory for one line and the rows.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/blocks.h"
#include "check/check.h"
#include "check/text_lines.h"
#include "teacher/sheet.h"

namespace kalvora {

// The lines of a file's bytes as UTF-8: a byte-order mark dropped, CR LF and LF line ends,
// text that is not UTF-8 read as Latin-1.
std::vector<std::string> FileLines(std::string_view data);

// The tasks of a sheet file: every line that is neither blank nor a comment or heading,
// trimmed, a mark at its end (check/marks.h) taken off.
std::vector<std::string> SheetTasks(const std::vector<std::string>& lines);
// The code that the first «# Blatt:» line among lines names, "" when none names one.
std::string SheetFileCode(const std::vector<std::string>& lines);

// The pupil's name from the first comment "# Kalvora: Name, …" among lines; fileName
// (without its directories) when there is none.
std::string PupilName(const std::vector<std::string>& lines, const std::string& fileName);
// The name that a comment line "# Kalvora: Name, …" gives, if it is one: everything up to
// the last comma (ReadNameLine).
std::optional<std::string> NameInComment(std::string_view line);

// How a row shows a line too long to be read (longer than kLongestLine, or a TInputLine's
// cut text): its start after leading blanks, at most kKeptOfLongLine bytes cut at a UTF-8
// character, then "…". text is UTF-8.
std::string LongLineStart(std::string_view text);

// Two tasks are the same when they compile to the same code: blanks, brackets around a
// number or a leading minus, and the school's signs (engine/school_signs.h) make no
// difference. A task that does not compile is compared as text without blanks.
std::string TaskKey(std::string_view task);

enum class TGradeStatus : uint8_t { Right, Wrong, Unfinished, Missing, NotOnSheet, Shown };
inline constexpr size_t kGradeStatuses = 6;
const char* StatusName(TGradeStatus status);  // "right", ..., "not-on-sheet", "shown"

struct TGradeRow {
  size_t Number = 0;  // on the sheet, from 1; 0 for a task not on the sheet
  std::string Task;   // as on the sheet; as the pupil wrote it when not on the sheet
  // Right, Wrong, Unfinished (no wrong line, no number yet), Missing (no block for the task,
  // or one of only its task line marked «Aufgabe»: a sheet's task not begun), NotOnSheet, or
  // Shown: finished, but every line after the task that is not struck was written by the
  // program (marked «Rechenschritt» or «Tipp»).
  TGradeStatus Status = TGradeStatus::Missing;
  size_t Help = 0;        // the block's lines marked «Rechenschritt» or «Tipp»
  size_t WrongLine = 0;   // the first wrong line, counted within the block from 1; 0: none
  std::string WrongText;  // that line as the pupil wrote it
  std::string Reason;     // ReasonName of its verdict
  std::string Detail;     // the rule it broke, else the operation it got wrong; "ahead" for
                          // a right task with a line of more than one step
};

// Which sheet a pupil's file was graded against.
enum class TSheetFound : uint8_t {
  Given,   // the grader's one sheet (grade --tasks)
  Named,   // the sheet of the file's «# Blatt:» code
  None,    // the file has no «# Blatt:» line: every block is not on the sheet
  NoCode,  // its «# Blatt:» line holds no code (BadCode): every block is not on the sheet
};

struct TPupilGrade {
  std::string Pupil;
  std::string File;
  std::string Sheet;  // the code of the sheet graded against; "" when it has none
  TSheetFound Found = TSheetFound::Given;
  std::string BadCode;  // for NoCode: what the «# Blatt:» line holds (UTF-8)
  // For Given: the code the file's own «# Blatt:» line names when it is another sheet's than
  // the one given, as that line writes it (UTF-8); "" when it names the same or none.
  std::string OtherSheet;
  // Text when the file was graded; otherwise why it is no text, and it has no rows at all.
  TNotText NotText = TNotText::Text;
  // The sheet's tasks in their order (a task done twice has a row for each block), then
  // the blocks whose task is not on the sheet in the order of the file. A queue, which grows
  // without moving its rows: a file of many small blocks has millions.
  std::deque<TGradeRow> Rows;
  std::array<size_t, kGradeStatuses> Counts{};  // rows per status
  std::map<std::string, size_t> Mistakes;       // wrong rows per reason
  size_t Help = 0;                              // the help of all rows
};

class TGrader {
 public:
  // Every file graded against one sheet: its tasks and its code ("" when it has none).
  explicit TGrader(std::vector<std::string> sheetTasks, std::string code = {});
  // Each file graded against the sheet its own «# Blatt:» line names (teacher/sheet.h).
  TGrader();
  ~TGrader();
  TGrader(const TGrader&) = delete;
  TGrader& operator=(const TGrader&) = delete;

  // The tasks of the one sheet; 0 when each file names its own.
  size_t TaskCount() const;

  // data: the bytes of a pupil's file, UTF-8 or Latin-1, with or without a byte-order mark
  // and CR LF line ends; every text in the result is UTF-8.
  TPupilGrade Grade(std::string_view data, const std::string& fileName);
  // The same for a file read from reader. latin1: the file is known not to be UTF-8 as a
  // whole, and every line of it is read as Latin-1; otherwise only a line that is not UTF-8
  // itself is (all that can be known of a pipe, which cannot be read twice). A file that
  // turns out to be no text is read no further. Throws what the reader throws.
  TPupilGrade Grade(TLineReader& reader, const std::string& fileName, bool latin1);

  struct TSheetTasks;  // a sheet's tasks as blocks are matched to them

 private:
  std::unique_ptr<TSheetTasks> Given;                         // null: each file names its own
  std::map<std::string, std::unique_ptr<TSheetTasks>> Named;  // by code
  std::unique_ptr<TSheetTasks> NoSheet;
  // The keys of task lines met before: a class writes the same tasks again and again.
  std::unordered_map<std::string, std::string> Keys;
  const std::string& KeyOf(const std::string& task);
  const TSheetTasks& SheetOf(const TSheetCode& code);
  std::unique_ptr<TStepChecker> Checker;
};

inline constexpr const char* kGradeCsvHeader =
    "pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail";
// A row under kGradeCsvHeader, with its line feed.
std::string CsvRow(const std::string& pupil, const std::string& sheet, const TGradeRow& row);

}  // namespace kalvora
