// Grading a class, free of Qt: each block of a pupil's saved work is matched to the task of
// the sheet that has the same code, and judged by the practice check (practice/check.h).
// The rows are what `kalvora-term grade` prints as CSV or JSON.
//
//   TGrader grader(SheetTasks(FileLines(sheetFile)));
//   const TPupilGrade pupil = grader.Grade(fileBytes, "anna.txt");
//
// A file is read a line at a time, a block checked as its lines come: grading takes time
// linear in the file and memory for one line and the rows.
#pragma once

#include <array>
#include <cstddef>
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

namespace kalvora {

// The lines of a file's bytes as UTF-8: a byte-order mark dropped, CR LF and LF line ends,
// text that is not UTF-8 read as Latin-1.
std::vector<std::string> FileLines(std::string_view data);

// The tasks of a sheet file: every line that is neither blank nor a comment or heading,
// trimmed.
std::vector<std::string> SheetTasks(const std::vector<std::string>& lines);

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

enum class TGradeStatus : uint8_t { Right, Wrong, Unfinished, Missing, NotOnSheet };
inline constexpr size_t kGradeStatuses = 5;
const char* StatusName(TGradeStatus status);  // "right", ..., "not-on-sheet"

struct TGradeRow {
  size_t Number = 0;  // on the sheet, from 1; 0 for a task not on the sheet
  std::string Task;   // as on the sheet; as the pupil wrote it when not on the sheet
  TGradeStatus Status = TGradeStatus::Missing;
  size_t WrongLine = 0;   // the first wrong line, counted within the block from 1; 0: none
  std::string WrongText;  // that line as the pupil wrote it
  std::string Reason;     // ReasonName of its verdict
  std::string Detail;     // the rule it broke, else the operation it got wrong; "ahead" for
                          // a right task with a line of more than one step
};

struct TPupilGrade {
  std::string Pupil;
  std::string File;
  // The sheet's tasks in their order (a task done twice has a row for each block), then
  // the blocks whose task is not on the sheet in the order of the file.
  std::vector<TGradeRow> Rows;
  std::array<size_t, kGradeStatuses> Counts{};  // rows per status
  std::map<std::string, size_t> Mistakes;       // wrong rows per reason
};

class TGrader {
 public:
  explicit TGrader(std::vector<std::string> sheetTasks);
  ~TGrader();
  TGrader(const TGrader&) = delete;
  TGrader& operator=(const TGrader&) = delete;

  size_t TaskCount() const { return Tasks.size(); }

  // data: the bytes of a pupil's file, UTF-8 or Latin-1, with or without a byte-order mark
  // and CR LF line ends; every text in the result is UTF-8.
  TPupilGrade Grade(std::string_view data, const std::string& fileName);
  // The same for a file read from reader. latin1: the file is known not to be UTF-8 as a
  // whole, and every line of it is read as Latin-1; otherwise only a line that is not UTF-8
  // itself is (all that can be known of a pipe, which cannot be read twice). Throws what
  // the reader throws.
  TPupilGrade Grade(TLineReader& reader, const std::string& fileName, bool latin1);

 private:
  std::vector<std::string> Tasks;
  std::map<std::string, std::vector<size_t>> Numbers;  // TaskKey -> indices into Tasks
  // The keys of task lines met before: a class writes the same tasks again and again.
  std::unordered_map<std::string, std::string> Keys;
  const std::string& KeyOf(const std::string& task);
  std::unique_ptr<TStepChecker> Checker;
};

inline constexpr const char* kGradeCsvHeader =
    "pupil,number,task,status,wrong_line,wrong_text,reason,detail";
std::string CsvRow(const std::string& pupil, const TGradeRow& row);  // with its line feed

// The summary after the rows, as two more CSV tables after an empty line each: per pupil
// the rows of each status, and per mistake kind (reason) the wrong rows of the class.
std::string SummaryCsv(const std::vector<TPupilGrade>& pupils);

}  // namespace kalvora
