// Fuzz target: grading a pupil's file against a sheet, both from the input (the sheet before
// the first byte 0x01, the pupil's file after it). Every task of the sheet has a row, in the
// sheet's order, before the rows of tasks not on the sheet; only a wrong row names a wrong
// line; every text is UTF-8; and each CSV row reads back as the fields it was made from (a
// NUL byte as its sign «␀»). The file read a few bytes at a time gives the lines of the whole.
// A file that is no text has no rows; one graded by its own «# Blatt:» line that names no
// sheet has every block off the sheet; shown needs help, and a missing task has none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/text_lines.h"
#include "fuzz_check.h"
#include "teacher/grade.h"

using namespace kalvora;

namespace {

// The fields of one CSV row as CsvRow writes it (ending in a line feed).
std::vector<std::string> ReadCsvRow(std::string_view row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  FUZZ_REQUIRE(!quoted && row.back() == '\n');
  return fields;
}

// text as a CSV field shows it: a NUL byte as «␀».
std::string AsInCsv(std::string_view text) {
  std::string shown;
  for (const char c : text)
    shown += c == '\0' ? std::string("\xE2\x90\x80") : std::string(1, c);
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\x01');
  const std::string_view sheet = input.substr(0, split);
  const std::string_view pupil = split == std::string_view::npos ? "" : input.substr(split + 1);

  TLineReader reader(ReadFromText(pupil, size % 5 + 1));
  std::vector<std::string> read;
  for (TInputLine line; reader.Next(line);)
    read.push_back(line.Text);
  FUZZ_REQUIRE(read == SplitLines(pupil));

  TGrader grader(SheetTasks(FileLines(sheet)));
  const TPupilGrade grade = grader.Grade(pupil, "pupil.txt");
  FUZZ_REQUIRE(IsValidUtf8(grade.Pupil));
  // A file that is no text is graded as nothing; one with a NUL byte never is text.
  FUZZ_REQUIRE(grade.NotText == TNotText::Text || grade.Rows.empty());
  FUZZ_REQUIRE(pupil.find('\0') == std::string_view::npos || grade.NotText != TNotText::Text);
  if (grade.NotText != TNotText::Text) return 0;

  // Graded by the file's own «# Blatt:» line: a sheet that is none leaves every block off it.
  TGrader byCode;
  const TPupilGrade own = byCode.Grade(pupil, "pupil.txt");
  FUZZ_REQUIRE(own.NotText == TNotText::Text);
  FUZZ_REQUIRE((own.Found == TSheetFound::Named) == !own.Sheet.empty());
  if (own.Found != TSheetFound::Named) {
    for (const TGradeRow& row : own.Rows)
      FUZZ_REQUIRE(row.Status == TGradeStatus::NotOnSheet);
  }

  size_t next = 1;  // the lowest sheet number not yet seen
  bool strays = false;
  size_t counted = 0;
  for (const TGradeRow& row : grade.Rows) {
    if (row.Status == TGradeStatus::NotOnSheet) {
      FUZZ_REQUIRE(row.Number == 0);
      strays = true;
    } else {
      FUZZ_REQUIRE(!strays);
      FUZZ_REQUIRE(row.Number == next || row.Number + 1 == next);
      if (row.Number == next) ++next;
    }
    FUZZ_REQUIRE((row.Status == TGradeStatus::Wrong) <= (row.WrongLine != 0));
    FUZZ_REQUIRE(row.WrongLine == 0 || row.Status == TGradeStatus::Wrong ||
                 row.Status == TGradeStatus::NotOnSheet);
    for (const std::string* text : {&row.Task, &row.WrongText, &row.Reason, &row.Detail})
      FUZZ_REQUIRE(IsValidUtf8(*text));
    // Help is counted only in the blocks that have lines, and shown only with help.
    FUZZ_REQUIRE(row.Status != TGradeStatus::Missing || row.Help == 0);
    FUZZ_REQUIRE(row.Status != TGradeStatus::Shown || row.Help > 0);
    const std::string csv = CsvRow(grade.Pupil, grade.Sheet, row);
    FUZZ_REQUIRE(csv.find('\0') == std::string::npos);
    const std::vector<std::string> fields = ReadCsvRow(csv);
    FUZZ_REQUIRE(fields.size() == 10);
    FUZZ_REQUIRE(fields[0] == AsInCsv(grade.Pupil) && fields[1] == grade.Sheet &&
                 fields[3] == AsInCsv(row.Task) && fields[7] == AsInCsv(row.WrongText));
    FUZZ_REQUIRE(fields[4] == StatusName(row.Status) && fields[5] == std::to_string(row.Help));
  }
  FUZZ_REQUIRE(next == grader.TaskCount() + 1);
  for (const size_t count : grade.Counts)
    counted += count;
  FUZZ_REQUIRE(counted == grade.Rows.size());
  return 0;
}
