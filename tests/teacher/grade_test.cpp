// Grading a class: blocks matched to the sheet's tasks, the rows' statuses and the CSV.
#include "teacher/grade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/text_lines.h"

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

// A line longer than the check reads is shown by its start; a NUL byte makes a line no term.
TEST(Grade, LinesThatCannotBeReadAreWrongAndShownByTheirStart) {
  const std::string tooLong = "  " + std::string(kLongestLine, '7');
  const std::string shown = std::string(kKeptOfLongLine, '7') + "\xE2\x80\xA6";
  TGrader grader(kSheet);
  const TPupilGrade grade = grader.Grade("5+3*4\n5+12\n" + std::string("17\0 = 18", 8) +
                                             "\n\n2*(3+4)\n" + tooLong + "\n\n" + tooLong + "\n7\n",
                                         "c.txt");
  ExpectRows(grade,
             {
                 {1, "5+3*4", TGradeStatus::Wrong, 3, std::string("17\0 = 18", 8), "not-a-term"},
                 {2, "2*(3+4)", TGradeStatus::Wrong, 2, shown, "too-long"},
                 {3, "20-12/4", TGradeStatus::Missing},
                 {0, shown, TGradeStatus::NotOnSheet, 1, shown, "too-long"},
             });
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
        EXPECT_EQ(CsvRow(streamed.Pupil, streamed.Rows[i]), CsvRow(whole.Pupil, whole.Rows[i]));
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
  EXPECT_EQ(CsvRow("Anna, 4b", row), "\"Anna, 4b\",2,2*(3+4),wrong,2,2*8,value,3+4\n");
}

TEST(Grade, SummaryCountsPerPupilAndMistakesAcrossTheClass) {
  TGrader grader(kSheet);
  std::vector<TPupilGrade> pupils = {
      grader.Grade("5+3*4\n5+12\n17\n\n2*(3+4)\n2*8\n", "a.txt"),
      grader.Grade("2*(3+4)\n2*6\n\n20-12/4\n20-4\n\n1+1\n", "b.txt"),
  };
  EXPECT_EQ(SummaryCsv(pupils),
            "\npupil,right,wrong,unfinished,missing,not-on-sheet\n"
            "a.txt,1,1,0,1,0\n"
            "b.txt,0,2,0,1,1\n"
            "\nmistake,count\n"
            "value,3\n");
}

}  // namespace
}  // namespace kalvora
