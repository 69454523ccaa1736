// Grading a class: blocks matched to the sheet's tasks, the rows' statuses and the CSV.
#include "teacher/grade.h"
#include "teacher/class_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/text_lines.h"
#include "teacher/sheet.h"

namespace kalvora {
namespace {

TEST(Grade, CommentLinesAreThoseWhoseFirstCharacterIsAHash) {
  EXPECT_TRUE(IsCommentLine("# Kalvora: Anna"));
  EXPECT_TRUE(IsCommentLine("   #"));
  EXPECT_FALSE(IsCommentLine("3+4 # not at the start"));
  EXPECT_FALSE(IsCommentLine(""));
  // The one block loop drops them wherever they stand, and they separate nothing.
  const std::vector<std::string> lines = {"# a", "1+2", "  # b", "3", "", "#"};
  std::vector<std::vector<std::string>> blocks;
  size_t next = 0;
  ForEachBlock(
      [&](TInputLine& line) {
        if (next == lines.size()) return false;
        line.Text = lines[next++];
        line.Length = line.Text.size();
        return true;
      },
      {[&] { blocks.emplace_back(); },
       [&](const TInputLine& line, TLineRole) { blocks.back().push_back(line.Text); },
       [] {},
       {},
       {}});
  EXPECT_EQ(blocks, (std::vector<std::vector<std::string>>{{"1+2", "3"}}));
}

TEST(Grade, FileLinesReadBomCrLfAndLatin1) {
  EXPECT_EQ(FileLines("\xEF\xBB\xBF# Kalvora: J\xC3\xBCrgen\r\n1+2\r\n"),
            (std::vector<std::string>{"# Kalvora: J\xC3\xBCrgen", "1+2"}));
  // A byte-order mark before Latin-1 text is still dropped, not read as three letters.
  EXPECT_EQ(FileLines("\xEF\xBB\xBF# M\xFCller\n"), (std::vector<std::string>{"# M\xC3\xBCller"}));
  EXPECT_TRUE(FileLines("").empty());
}

TEST(Grade, PupilIsNamedByTheFirstKalvoraCommentElseByTheFileName) {
  struct TCase {
    std::vector<std::string> Lines;
    std::string File, Name;
  } cases[] = {
      // Everything up to the last comma: a name written «Müller, Anna» stays whole.
      {{"# Kalvora: Anna Müller, 4b, 15.12.2026", "1+2"}, "class/a.txt", "Anna Müller, 4b"},
      {{"# Kalvora: Müller, Anna, 15.12.2026", "1+2"}, "class/m.txt", "Müller, Anna"},
      {{"# Kalvora:  Ben  "}, "b.txt", "Ben"},
      {{"# Notiz", "# Kalvora: Cem, 4a"}, "c.txt", "Cem"},
      {{"# Kalvora: , 4a"}, "class/d.txt", "d.txt"},
      {{"1+2", "Kalvora: Eva"}, "/tmp/class/eva.txt", "eva.txt"},
      {{}, "fritz", "fritz"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PupilName(c.Lines, c.File), c.Name) << c.File;
}

TEST(Grade, TasksAreTheSameWhenTheyCompileToTheSameCode) {
  const std::pair<const char*, const char*> same[] = {
      {"-(26-(-94-94))", "(-(26-(-94-94)))"},  // the step's first line of the task
      {"3*4", " 3 *  4 "},
      {"3*4", "3·4"},
      {"3*4", "3×4"},
      {"12/3", "12 : 3"},
      {"5-2", "5−2"},
      {"(3)*4", "3*4"},
      {"3 4+", "34+"},  // neither compiles: compared as text without blanks
  };
  for (const auto& [a, b] : same)
    EXPECT_EQ(TaskKey(a), TaskKey(b)) << a << " / " << b;
  const std::pair<const char*, const char*> different[] = {
      {"3*4", "4*3"}, {"2+3*4", "(2+3)*4"}, {"x+1", "y+1"}, {"3+", "3-"}, {"12", "12+0"}};
  for (const auto& [a, b] : different)
    EXPECT_NE(TaskKey(a), TaskKey(b)) << a << " / " << b;
}

TEST(Grade, SheetTasksSkipCommentsAndBlankLines) {
  EXPECT_EQ(SheetTasks({"# Kalvora-Arbeitsblatt: x", "# Stufe: 1", " 5+3*4 ", "", "2*(3+4)"}),
            (std::vector<std::string>{"5+3*4", "2*(3+4)"}));
}

const std::vector<std::string> kSheet = {"5+3*4", "2*(3+4)", "20-12/4"};

struct TExpectedRow {
  size_t Number;
  std::string Task;
  TGradeStatus Status;
  size_t WrongLine = 0;
  std::string WrongText = "", Reason = "", Detail = "";
  size_t Help = 0;
};

void ExpectRows(const TPupilGrade& grade, const std::vector<TExpectedRow>& expected) {
  ASSERT_EQ(grade.Rows.size(), expected.size()) << grade.File;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TGradeRow& row = grade.Rows[i];
    const TExpectedRow& want = expected[i];
    SCOPED_TRACE(grade.File + " row " + std::to_string(i + 1));
    EXPECT_EQ(row.Number, want.Number);
    EXPECT_EQ(row.Task, want.Task);
    EXPECT_STREQ(StatusName(row.Status), StatusName(want.Status));
    EXPECT_EQ(row.WrongLine, want.WrongLine);
    EXPECT_EQ(row.WrongText, want.WrongText);
    EXPECT_EQ(row.Reason, want.Reason);
    EXPECT_EQ(row.Detail, want.Detail);
    EXPECT_EQ(row.Help, want.Help);
  }
}

TEST(Grade, EachBlockAnswersTheSheetTaskWithTheSameCode) {
  TGrader grader(kSheet);
  // Out of order, with blanks, a name line inside the first block and a task not on the sheet.
  const TPupilGrade grade = grader.Grade(
      "# Kalvora: Anna, 4b\n"
      "20 - 12 / 4\n20-3\n\n"
      "2*(3+4)\n2*8\n16\n\n"
      "7+1\n8\n\n"
      "5 + 3*4\n# Nebenrechnung\n5+12\n17\n",
      "anna.txt");
  EXPECT_EQ(grade.Pupil, "Anna");
  ExpectRows(grade, {
                        {1, "5+3*4", TGradeStatus::Right},
                        {2, "2*(3+4)", TGradeStatus::Wrong, 2, "2*8", "value", "3+4"},
                        {3, "20-12/4", TGradeStatus::Unfinished},
                        {0, "7+1", TGradeStatus::NotOnSheet},
                    });
  EXPECT_EQ(grade.Counts, (std::array<size_t, kGradeStatuses>{1, 1, 1, 0, 1}));
  EXPECT_EQ(grade.Mistakes, (std::map<std::string, size_t>{{"value", 1}}));
}

// The answer only is right, marked "ahead"; a sign slip names the operation it happened at.
TEST(Grade, AheadIsRightAndASignSlipIsNamed) {
  TGrader grader({"2+3*4", "-(3-8)", "8+9+2"});
  const TPupilGrade grade = grader.Grade("2+3*4\n14\n\n-(3-8)\n-5\n\n8+9+2\n8+11\n19\n", "d.txt");
  ExpectRows(grade, {{1, "2+3*4", TGradeStatus::Right, 0, "", "", "ahead"},
                     {2, "-(3-8)", TGradeStatus::Wrong, 2, "-5", "sign", "-(3-8)"},
                     {3, "8+9+2", TGradeStatus::Right}});
}

TEST(Grade, AnEmptyFileMissesEveryTask) {
  TGrader grader(kSheet);
  for (const char* data : {"", "\n\n", "# Kalvora: Ben\n", "\xEF\xBB\xBF"}) {
    const TPupilGrade grade = grader.Grade(data, "ben.txt");
    ExpectRows(grade, {{1, "5+3*4", TGradeStatus::Missing},
                       {2, "2*(3+4)", TGradeStatus::Missing},
                       {3, "20-12/4", TGradeStatus::Missing}});
  }
}

TEST(Grade, ATaskTwiceOnTheSheetIsAnsweredInTurn) {
  TGrader grader({"1+2", "3*3", "1+2"});
  const TPupilGrade grade = grader.Grade("1+2\n3\n\n1+2\n4\n\n1 + 2\n", "c.txt");
  ExpectRows(grade, {{1, "1+2", TGradeStatus::Right},
                     {2, "3*3", TGradeStatus::Missing},
                     {3, "1+2", TGradeStatus::Wrong, 2, "4", "value", "1+2"},
                     // One try more than the sheet asks for counts with the last of them.
                     {3, "1+2", TGradeStatus::Unfinished}});
}

// A line longer than the check reads is shown by its start; a NUL byte refuses the file.
TEST(Grade, LinesThatCannotBeReadAreWrongAndShownByTheirStart) {
  const std::string tooLong = "  " + std::string(kLongestLine, '7');
  const std::string shown = std::string(kKeptOfLongLine, '7') + "\xE2\x80\xA6";
  TGrader grader(kSheet);
  const std::string blocks = "\n\n2*(3+4)\n" + tooLong + "\n\n" + tooLong + "\n7\n";
  const TPupilGrade grade = grader.Grade("5+3*4\n5+12\n17 = 18" + blocks, "c.txt");
  ExpectRows(grade, {
                        {1, "5+3*4", TGradeStatus::Wrong, 3, "17 = 18", "not-a-term"},
                        {2, "2*(3+4)", TGradeStatus::Wrong, 2, shown, "too-long"},
                        {3, "20-12/4", TGradeStatus::Missing},
                        {0, shown, TGradeStatus::NotOnSheet, 1, shown, "too-long"},
                    });
  // A NUL byte, which no text holds, makes the whole file no pupil's work.
  const TPupilGrade nul =
      grader.Grade("5+3*4\n5+12\n" + std::string("17\0 = 18", 8) + blocks, "c.txt");
  EXPECT_EQ(nul.NotText, TNotText::Nul);
  EXPECT_TRUE(nul.Rows.empty());
  // A line cut in the middle of a character is cut before it.
  EXPECT_EQ(LongLineStart(std::string(kKeptOfLongLine - 1, 'a') + "\xC3\xA4" + tooLong),
            std::string(kKeptOfLongLine - 1, 'a') + "\xE2\x80\xA6");
}

// Read a piece at a time, a file is graded as when it is read whole; a pipe, whose lines
// cannot be read twice, has each line that is not UTF-8 read as Latin-1.
TEST(Grade, AFileReadAsAStreamIsGradedAsAWhole) {
  const std::string utf8 =
      "# Kalvora: J\xC3\xBCrgen\r\n5 + 3\xC2\xB7"
      "4\r\n5+12\r\n\r\n2*(3+4)\n2*8\n";
  const std::string latin1 =
      "# Kalvora: J\xFCrgen\n5 + 3\xB7"
      "4\n5+12\n17\n\nx\xE4\n";
  TGrader grader(kSheet);
  for (const std::string& data : {utf8, latin1}) {
    const TPupilGrade whole = grader.Grade(data, "j.txt");
    EXPECT_EQ(whole.Pupil, "J\xC3\xBCrgen");
    for (const size_t piece : {size_t{1}, size_t{5}}) {
      TLineReader reader(ReadFromText(data, piece));
      const TPupilGrade streamed = grader.Grade(reader, "j.txt", !IsValidUtf8(data));
      EXPECT_EQ(streamed.Pupil, whole.Pupil);
      ASSERT_EQ(streamed.Rows.size(), whole.Rows.size());
      for (size_t i = 0; i < whole.Rows.size(); ++i) {
        EXPECT_EQ(CsvRow(streamed.Pupil, streamed.Sheet, streamed.Rows[i]),
                  CsvRow(whole.Pupil, whole.Sheet, whole.Rows[i]));
      }
    }
  }
  // Latin-1 in one line of an otherwise UTF-8 pipe: only that line is read as Latin-1.
  TLineReader pipe(ReadFromText("# Kalvora: J\xC3\xBCrgen\nx\xE4\n"));
  const TPupilGrade mixed = grader.Grade(pipe, "p", false);
  EXPECT_EQ(mixed.Pupil, "J\xC3\xBCrgen");
  EXPECT_EQ(mixed.Rows.back().Task, "x\xC3\xA4");
}

TEST(Grade, LatinOneAndWindowsLineEndsAreReadAsText) {
  TGrader grader(kSheet);
  const TPupilGrade grade = grader.Grade(
      "\xEF\xBB\xBF# Kalvora: J\xFCrgen M\xFCller, 4b\r\n5+3*4\r\n5+12\r\n17\r\n\r\nx\xE4\r\n",
      "j.txt");
  EXPECT_EQ(grade.Pupil, "J\xC3\xBCrgen M\xC3\xBCller");
  ASSERT_EQ(grade.Rows.size(), 4u);
  EXPECT_EQ(grade.Rows[0].Status, TGradeStatus::Right);
  EXPECT_EQ(grade.Rows[3].Task, "x\xC3\xA4");
  EXPECT_EQ(grade.Rows[3].Status, TGradeStatus::NotOnSheet);
}

// The fields themselves: tests/practice/csv_test.cpp.
TEST(Grade, CsvRowQuotesTheFieldsThatNeedIt) {
  TGradeRow row;
  row.Number = 2;
  row.Task = "2*(3+4)";
  row.Status = TGradeStatus::Wrong;
  row.WrongLine = 2;
  row.WrongText = "2*8";
  row.Reason = "value";
  row.Detail = "3+4";
  row.Help = 1;
  EXPECT_EQ(CsvRow("Anna, 4b", "2-3-7", row),
            "\"Anna, 4b\",2-3-7,2,2*(3+4),wrong,1,2,2*8,value,3+4\n");
  EXPECT_EQ(kGradeCsvHeader,
            std::string("pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail"));
}

TEST(Grade, TheClassReportCountsPerPupilAndMistakesAcrossTheClass) {
  TGrader grader(kSheet);
  TClassReport report;
  report.Add(grader.Grade("5+3*4\n5+12\n17\n\n2*(3+4)\n2*8\n", "a.txt"));
  report.Add(grader.Grade("2*(3+4)\n2*6\n\n20-12/4\n20-4\n\n1+1\n", "b.txt"));
  const TReportTable pupils = report.Pupils();
  ASSERT_EQ(pupils.Rows.size(), 2u);
  // right, right with help, wrong, unfinished, missing, shown, not on the sheet
  const auto counts = [](const std::vector<TReportCell>& row) {
    std::string text;
    for (size_t c = 2; c < 9; ++c)
      text += row[c].Text + (c < 8 ? "," : "");
    return text;
  };
  EXPECT_EQ(counts(pupils.Rows[0]), "1,0,1,0,1,0,0");
  EXPECT_EQ(counts(pupils.Rows[1]), "0,0,2,0,1,0,1");
  const TReportTable mistakes = report.Mistakes();
  ASSERT_EQ(mistakes.Rows.size(), 1u);
  EXPECT_EQ(mistakes.Rows[0][0].Text, "falsch gerechnet");
  EXPECT_EQ(mistakes.Rows[0][2].Text, "3");
  EXPECT_EQ(mistakes.Rows[0][3].Text, "2");
}

// --- Saved files with marks, graded per sheet ------------------------------------------------

// The program's lines are help, never the pupil's work: a block of them only is shown, a
// marked line is never judged, a struck line is skipped, and a task line of «Aufgabe» holds
// its block together over blank lines as the display does.
TEST(GradeMarks, TheProgramsLinesAreHelpAndNeverThePupils) {
  struct TCase {
    const char* Name;
    std::string Data;
    std::vector<TExpectedRow> Rows;
  };
  const TExpectedRow missing2{2, "2*(3+4)", TGradeStatus::Missing};
  const TExpectedRow missing3{3, "20-12/4", TGradeStatus::Missing};
  const TCase cases[] = {
      {"every step the program's",
       "5+3*4  # Aufgabe\n5+12  # Rechenschritt\n17  # Rechenschritt\n",
       {{1, "5+3*4", TGradeStatus::Shown, 0, "", "", "", 2}, missing2, missing3}},
      {"one step of Tipp's among the pupil's",
       "5+3*4  # Aufgabe\n5+12  # Tipp\n17\n",
       {{1, "5+3*4", TGradeStatus::Right, 0, "", "", "", 1}, missing2, missing3}},
      {"a wrong line struck, Tipp's line, the pupil finishes",
       "5+3*4\n8*4  # gestrichen\n5+12  # Tipp\n17\n",
       {{1, "5+3*4", TGradeStatus::Right, 0, "", "", "", 1}, missing2, missing3}},
      {"a wrong line struck, then the program's lines only",
       "5+3*4\n8*4  # gestrichen\n5+12  # Tipp\n17  # Rechenschritt\n",
       {{1, "5+3*4", TGradeStatus::Shown, 0, "", "", "", 2}, missing2, missing3}},
      // «3*7» would be wrong from the pupil; from the program it is not judged at all, and
      // the next line is judged against it.
      {"a program line is not judged",
       "2*(3+4)\n3*7  # Rechenschritt\n21\n",
       {{1, "5+3*4", TGradeStatus::Missing},
        {2, "2*(3+4)", TGradeStatus::Right, 0, "", "", "", 1},
        missing3}},
      {"the pupil's wrong line after help",
       "20-12/4  # Aufgabe\n20-3  # Tipp\n16\n",
       {{1, "5+3*4", TGradeStatus::Missing},
        missing2,
        {3, "20-12/4", TGradeStatus::Wrong, 3, "16", "value", "20-3", 1}}},
      {"help, not finished",
       "5+3*4  # Aufgabe\n5+12  # Rechenschritt\n",
       {{1, "5+3*4", TGradeStatus::Unfinished, 0, "", "", "", 1}, missing2, missing3}},
      {"blank lines inside a task of Aufgabe",
       "5+3*4  # Aufgabe\n\n5+12\n\n\n17\n",
       {{1, "5+3*4", TGradeStatus::Right}, missing2, missing3}},
      {"a task line begins a block without a blank line",
       "5+3*4  # Aufgabe\n5+12\n17\n2*(3+4)  # Aufgabe\n2*7\n14\n",
       {{1, "5+3*4", TGradeStatus::Right}, {2, "2*(3+4)", TGradeStatus::Right}, missing3}},
      // A finished task ends at a blank line: the pupil's own lines below are a block of
      // their own, as in the display.
      {"the pupil's own block after a finished task",
       "5+3*4  # Aufgabe\n5+12\n17\n\n7+1\n8\n",
       {{1, "5+3*4", TGradeStatus::Right},
        missing2,
        missing3,
        {0, "7+1", TGradeStatus::NotOnSheet}}},
      {"a line that is only a mark is a comment",
       "  # Tipp\n5+3*4\n5+12\n17\n",
       {{1, "5+3*4", TGradeStatus::Right}, missing2, missing3}},
      // A sheet opened in the window puts every task into the display: one not begun is
      // missing, as if it had no block (a struck line below it is no work); the pupil's own
      // task line alone is begun (GradePerSheet).
      {"a sheet's task not begun",
       "5+3*4  # Aufgabe\n\n2*(3+4)  # Aufgabe\n8*4  # gestrichen\n\n20-12/4  # Aufgabe\n"
       "20-3  # Tipp\n",
       {{1, "5+3*4", TGradeStatus::Missing},
        missing2,
        {3, "20-12/4", TGradeStatus::Unfinished, 0, "", "", "", 1}}},
  };
  TGrader grader(kSheet);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectRows(grader.Grade(c.Data, "a.txt"), c.Rows);
  }
}

// Two neighbours with different sheets in one class, each graded against the sheet its code
// names; a file that names none has every block off the sheet.
TEST(GradePerSheet, EachFileAgainstTheSheetItsCodeNames) {
  const TSheetCode codeA{1, 3, 17}, codeB{2, 2, 5};
  const std::vector<std::string> tasksA = SheetTasksOf(codeA), tasksB = SheetTasksOf(codeB);
  // Sheet A's second task, in the step's signs and blanks, then B's first task.
  const std::string work = "# Kalvora: Anna, 4b\n" + SheetCodeLine(codeA) + "\n" +
                           SheetTasksOf(codeA, false)[1] + "\n\n" + tasksB[0] + "\n";
  TGrader grader;
  EXPECT_EQ(grader.TaskCount(), 0u);
  const TPupilGrade anna = grader.Grade(work, "anna.txt");
  EXPECT_EQ(anna.Found, TSheetFound::Named);
  EXPECT_EQ(anna.Sheet, "1-3-17");
  ExpectRows(anna, {{1, tasksA[0], TGradeStatus::Missing},
                    {2, tasksA[1], TGradeStatus::Unfinished},
                    {3, tasksA[2], TGradeStatus::Missing},
                    {0, tasksB[0], TGradeStatus::NotOnSheet}});

  // The code may stand anywhere among the comments, after the blocks too.
  const TPupilGrade ben =
      grader.Grade(tasksB[1] + "\n\n" + tasksB[0] + "\n# Blatt: 2-2-5\n", "ben.txt");
  EXPECT_EQ(ben.Sheet, "2-2-5");
  ExpectRows(ben,
             {{1, tasksB[0], TGradeStatus::Unfinished}, {2, tasksB[1], TGradeStatus::Unfinished}});

  for (const auto& [data, found] :
       {std::pair<std::string, TSheetFound>{"1+2\n3\n", TSheetFound::None},
        {"# Blatt: 2-12\n1+2\n3\n", TSheetFound::NoCode}}) {
    const TPupilGrade none = grader.Grade(data, "cem.txt");
    EXPECT_EQ(none.Found, found);
    EXPECT_EQ(none.Sheet, "");
    ExpectRows(none, {{0, "1+2", TGradeStatus::NotOnSheet}});
  }
  EXPECT_EQ(grader.Grade("# Blatt: 2-12\n", "cem.txt").BadCode, "2-12");

  // With one sheet given, every file is graded against it, whatever it names.
  TGrader given(tasksA, "1-3-17");
  const TPupilGrade against = given.Grade(work, "anna.txt");
  EXPECT_EQ(against.Found, TSheetFound::Given);
  EXPECT_EQ(against.Sheet, "1-3-17");
  EXPECT_EQ(given.Grade("# Blatt: 2-2-5\n", "ben.txt").Sheet, "1-3-17");
}

// A file handed in that is no text is refused whole, however it is read; text in either
// encoding is graded.
TEST(GradeText, FilesThatAreNoTextAreGradedAsNothing) {
  const std::pair<std::string, TNotText> cases[] = {
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n", TNotText::Pdf},
      {std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "word/document.xml", TNotText::Zip},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), TNotText::Zip},
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       TNotText::Elf},
      {std::string("5+3*4\n5+12\n17\0\n", 16), TNotText::Nul},
      {"5+3*4\n\x01\x9B\xFF\x02\n", TNotText::Control},  // neither UTF-8 nor Latin-1 text
      {std::string("\xFF\xFE"
                   "5\0+\0"
                   "3\0\n\0",
                   10),
       TNotText::Utf16},  // little-endian
      {std::string("\xFE\xFF\0"
                   "5\0+\0"
                   "3\0\n",
                   10),
       TNotText::Utf16},  // big-endian
      {std::string("5\0+\0"
                   "3\0\n\0",
                   8),
       TNotText::Nul},  // without a mark: no telling
      {"\xFF\xFE"
       "5+3*4\n",
       TNotText::Text},                                   // Latin-1 «ÿþ» before a task
      {"# Kalvora: J\xFCrgen\n5+3*4\n", TNotText::Text},  // Latin-1
      {"5+3*4\x01\n", TNotText::Text},  // UTF-8: a control character does not make it binary
      {"5+3*4\tx\f\v\r\n", TNotText::Text},
      {"% PDF-1.7\n", TNotText::Text},
      {"", TNotText::Text},
  };
  TGrader grader(kSheet);
  for (const auto& [data, why] : cases) {
    SCOPED_TRACE(data.substr(0, 12));
    const TPupilGrade whole = grader.Grade(data, "x");
    EXPECT_EQ(whole.NotText, why);
    EXPECT_EQ(whole.Rows.empty(), why != TNotText::Text);
    for (const size_t piece : {size_t{1}, size_t{3}}) {
      TLineReader reader(ReadFromText(data, piece));
      EXPECT_EQ(grader.Grade(reader, "x", !IsValidUtf8(data)).NotText, why) << piece;
    }
  }
  EXPECT_STREQ(NotTextReason(TNotText::Pdf), "it is a PDF file");
  EXPECT_STREQ(NotTextReason(TNotText::Utf16), "it is UTF-16 text");
  EXPECT_STREQ(NotTextReason(TNotText::Text), "");
}

}  // namespace
}  // namespace kalvora
