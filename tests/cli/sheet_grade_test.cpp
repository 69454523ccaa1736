// kalvora-term sheet and grade as a teacher uses them: a text sheet, a class's files, the
// CSV, JSON, the workbook and the class overview, and what happens to files that cannot be
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "term_runner.h"

namespace kalvora::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs kalvora-term through RunTerm and checks its status, output, messages and written files. The
// sheet tests compare sheets with the task command and with one another, by level, count, seed and
// code. The CliGrade fixture writes one sheet and seven pupils' files into a scratch folder: Pupil
// fills Files, Args puts them behind the options, and kClassRows is the CSV expected for that
// class. The order of Files matters, because rows, JSON lines and the indexes in the tests follow
// it. Later tests grade files that name their own sheets and read the marks on their lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Drops lines with '#' in the first column; an indented '#' stays. Empty lines are kept, and each
// kept line ends in a newline even if the text's last one had none.
std::string WithoutCommentLines(const std::string& text) {
  std::string kept;
  for (const std::string& line : Lines(text)) {
    if (line.empty() || line[0] != '#') kept += line + "\n";
  }
  return kept;
}

TEST(CliSheet, TextSheetIsTheSameForTheSameNumberAndHoldsTheTasksOfTask) {
  // In the old signs; the school's are compared with them in school_notation_cli_test.cpp.
  const std::vector<std::string> args = {"sheet", "--format",   "text", "--level",
                                         "3",     "--count",    "20",   "--seed",
                                         "4711",  "--notation", "ascii"};
  const TTermRun first = RunTerm(args);
  ASSERT_EQ(first.Status, 0) << first.Err;
  // A second run with the same arguments must give the same bytes, so the seed alone fixes the
  // choice of tasks.
  EXPECT_EQ(RunTerm(args).Out, first.Out);
  EXPECT_TRUE(first.Err.empty()) << first.Err;

  const TTermRun tasks = RunTerm({"task", "--level", "3", "--count", "20", "--seed", "4711"});
  // Four heading lines, then the output of `task` unchanged. The code on the fourth line is level,
  // count and number: 3, 20 and 4711 give 3-20-4711.
  EXPECT_EQ(first.Out,
            "# Kalvora-Arbeitsblatt: Termvereinfachung – Stufe 3\n# Stufe: 3\n# Nummer: 4711\n"
            "# Blatt: 3-20-4711\n" +
                tasks.Out);

  const TScratchDir dir;
  const fs::path file = dir.Path / "blatt.txt";
  const TTermRun written =
      RunTerm({"sheet", "--format", "text", "--level", "3", "--count", "20", "--seed", "4711",
               "--notation", "ascii", "--output", file.string()});
  ASSERT_EQ(written.Status, 0) << written.Err;
  EXPECT_EQ(written.Out, "");
  // With --output the file gets exactly the bytes that went to standard output before, and
  // standard output stays empty.
  EXPECT_EQ(ReadBytes(file), first.Out);

  const TTermRun titled = RunTerm(
      {"sheet", "--format", "text", "--seed", "1", "--count", "2", "--title", "Klasse 4b, Montag"});
  EXPECT_EQ(Lines(titled.Out).at(0), "# Kalvora-Arbeitsblatt: Klasse 4b, Montag");
  EXPECT_NE(
      RunTerm({"sheet", "--format", "text", "--seed", "4712", "--level", "3", "--count", "20"}).Out,
      first.Out);
}

TEST(CliSheet, RefusesWhatItCannotMakeWithStatusTwo) {
  const TScratchDir dir;
  // The case with the missing folder must stay last: the check after the loop takes cases.back()
  // to see that the message names the path.
  const std::vector<std::vector<std::string>> cases = {
      {"sheet", "--seed", "1"},  // a PDF needs --output
      {"sheet", "--format", "text", "--title", "zwei\nZeilen"},
      {"sheet", "--format", "text", "--level", "4"},
      {"sheet", "--format", "text", "--count", "0"},
      {"sheet", "--format", "html", "--output", (dir.Path / "x").string()},
      {"sheet", "--format", "text", "--seed", "-1"},
      {"sheet", "--format", "text", "--output", (dir.Path / "no/such/dir.txt").string()},
  };
  for (const std::vector<std::string>& args : cases) {
    const TTermRun r = RunTerm(args);
    EXPECT_EQ(r.Status, 2) << args.back();
    EXPECT_EQ(r.Out, "") << args.back();
    EXPECT_NE(r.Err.find("kalvora-term: "), std::string::npos) << args.back();
  }
  EXPECT_NE(RunTerm(cases.back()).Err.find("no/such/dir.txt"), std::string::npos);
}

#ifndef KALVORA_SHEET_PDF
TEST(CliSheet, WithoutQtThePdfIsNotAvailableButTheTextIs) {
  const TScratchDir dir;
  const TTermRun r = RunTerm({"sheet", "--output", (dir.Path / "blatt.pdf").string()});
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("not available"), std::string::npos) << r.Err;
  // The refusal must come before the output is opened, or an empty blatt.pdf would be left behind.
  EXPECT_FALSE(fs::exists(dir.Path / "blatt.pdf"));
  EXPECT_EQ(RunTerm({"sheet", "--format", "text"}).Status, 0);
  // The key as a PDF of its own neither: nothing is written, not even the text.
  const TTermRun key =
      RunTerm({"sheet", "--format", "text", "--key", (dir.Path / "key.pdf").string()});
  EXPECT_EQ(key.Status, 2);
  EXPECT_EQ(key.Out, "");
  EXPECT_NE(key.Err.find("not available"), std::string::npos) << key.Err;
  EXPECT_FALSE(fs::exists(dir.Path / "key.pdf"));
}
#endif

// A class as the teacher collects it: every kind of row, and the files of different systems.
class CliGrade : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& d = Dir.Path;
    Sheet = (d / "blatt.txt").string();
    // The sheet has no "# Blatt:" line, so the sheet column of kClassRows is empty. Tasks are
    // numbered from 1 in this order: 5+3*4 is 1 and 6*7-2 is 4.
    WriteBytes(Sheet,
               "# Kalvora-Arbeitsblatt: Probe\n# Stufe: 1\n5+3*4\n2*(3+4)\n20-12/4\n6*7-2\n");
    // Each block ends in one newline. The "\n" put between blocks below makes the blank line that
    // separates them; without it two tasks would run together into one block.
    const std::string right1 = "5+3*4\n5+12\n17\n", right2 = "2*(3+4)\n2*7\n14\n",
                      right3 = "20-12/4\n20-3\n17\n", right4 = "6*7-2\n42-2\n40\n";
    // The name runs to the last comma, the class included; CSV quotes it for its comma.
    Pupil("anna.txt", "# Kalvora: Anna Müller, 4b, 15.12.2026\n" + right1 + "\n" + right2 + "\n" +
                          right3 + "\n" + right4);
    Pupil("ben.txt", right1 + "\n2*(3+4)\n2*8\n16\n\n" + right3 + "\n" + right4);
    // The first block stops at 5+12, a correct step but no result, which makes the task unfinished
    // and not wrong.
    Pupil("cem.txt",
          "# Kalvora: Cem, 4b\n5+3*4\n5+12\n\n" + right2 + "\n" + right3 + "\n" + right4);
    // The tasks come in another order, 20-12/4 is left out and 7+1 is on no sheet. The rows still
    // follow the sheet, with task 3 missing, and 7+1 comes after them without a number.
    Pupil("dana.txt", "# Kalvora: Dana, 4b\n" + right4 + "\n7+1\n8\n\n" + right2 + "\n" + right1);
    // A byte-order mark in front and, after the loop below, CR LF at each line end. Neither may
    // show in the name or in the tasks.
    std::string windows = "\xEF\xBB\xBF# Kalvora: Emil, 4b\n" + right1 + "\n" + right2 + "\n" +
                          right3 + "\n" + right4;
    std::string crlf;
    for (const char c : windows)
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Pupil("emil.txt", crlf);
    // The single byte FC is no valid UTF-8, yet the rows must show the name with a UTF-8 «ü». The
    // escape ends before "ller" because 'l' is no hex digit; a letter from a to f there would be
    // read as part of it.
    Pupil("fritz.txt", "# Kalvora: Fritz M\xFCller, 4b\n" + right1);  // Latin-1
    // An empty file still counts as a pupil: four missing rows under its file name.
    Pupil("gina.txt", "");
  }

  // Writes the file and appends its path, so the order of the calls in SetUp fixes the indexes:
  // Files[0] is anna.txt, Files[1] is ben.txt. A new pupil in between would shift the indexes used
  // in the tests.
  void Pupil(const std::string& name, const std::string& bytes) {
    WriteBytes(Dir.Path / name, bytes);
    Files.push_back((Dir.Path / name).string());
  }

  // Reads Files at the time of the call, so a test that adds or inserts paths must do so before it
  // calls Args.
  std::vector<std::string> Args(std::vector<std::string> options) const {
    std::vector<std::string> args = {"grade", "--tasks", Sheet};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), Files.begin(), Files.end());
    return args;
  }

  TScratchDir Dir;
  std::string Sheet;
  std::vector<std::string> Files;
};

// The heading and 29 rows: four for each of the seven files and a fifth for dana.txt. Tests that
// add unreadable files expect this same text, since such files give no rows.
constexpr const char* kClassRows =
    "pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail\n"
    "\"Anna Müller, 4b\",,1,5+3*4,right,0,,,,\n"
    "\"Anna Müller, 4b\",,2,2*(3+4),right,0,,,,\n"
    "\"Anna Müller, 4b\",,3,20-12/4,right,0,,,,\n"
    "\"Anna Müller, 4b\",,4,6*7-2,right,0,,,,\n"
    "ben.txt,,1,5+3*4,right,0,,,,\n"
    "ben.txt,,2,2*(3+4),wrong,0,2,2*8,value,3+4\n"
    "ben.txt,,3,20-12/4,right,0,,,,\n"
    "ben.txt,,4,6*7-2,right,0,,,,\n"
    "Cem,,1,5+3*4,unfinished,0,,,,\n"
    "Cem,,2,2*(3+4),right,0,,,,\n"
    "Cem,,3,20-12/4,right,0,,,,\n"
    "Cem,,4,6*7-2,right,0,,,,\n"
    "Dana,,1,5+3*4,right,0,,,,\n"
    "Dana,,2,2*(3+4),right,0,,,,\n"
    "Dana,,3,20-12/4,missing,0,,,,\n"
    "Dana,,4,6*7-2,right,0,,,,\n"
    "Dana,,,7+1,not-on-sheet,0,,,,\n"
    "Emil,,1,5+3*4,right,0,,,,\n"
    "Emil,,2,2*(3+4),right,0,,,,\n"
    "Emil,,3,20-12/4,right,0,,,,\n"
    "Emil,,4,6*7-2,right,0,,,,\n"
    "Fritz Müller,,1,5+3*4,right,0,,,,\n"
    "Fritz Müller,,2,2*(3+4),missing,0,,,,\n"
    "Fritz Müller,,3,20-12/4,missing,0,,,,\n"
    "Fritz Müller,,4,6*7-2,missing,0,,,,\n"
    "gina.txt,,1,5+3*4,missing,0,,,,\n"
    "gina.txt,,2,2*(3+4),missing,0,,,,\n"
    "gina.txt,,3,20-12/4,missing,0,,,,\n"
    "gina.txt,,4,6*7-2,missing,0,,,,\n";

TEST_F(CliGrade, GivesARowPerTaskAndPupil) {
  const TTermRun r = RunTerm(Args({}));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, kClassRows);
  EXPECT_EQ(r.Err, "");
}

// The workbook as text: a line "== name" before each sheet's rows, cells split by tabs.
std::string WorkbookText(const fs::path& xlsx) {
  // The program's workbook is read by a Python script, so what is checked is what another reader
  // finds in the file.
  const TTermRun r = RunCommand(KALVORA_PYTHON, {KALVORA_WORKBOOK_TEXT, xlsx.string()});
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a string.
  EXPECT_EQ(r.Status, 0) << "openpyxl (python3-openpyxl, scripts/packages/build.txt): " << r.Err;
  return r.Out;
}

// The rows of one sheet of WorkbookText, its column names first.
std::vector<std::string> SheetRows(const std::string& workbook, const std::string& name) {
  // Collects the lines between the heading asked for and the next one. Lines before the first
  // heading, such as the title, belong to no sheet, and a name that does not occur gives an empty
  // list.
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& line : Lines(workbook)) {
    // rfind with position 0 can match at the start of the line only, so this is a test for the
    // prefix.
    if (line.rfind("== ", 0) == 0) {
      in = line == "== " + name;
    } else if (in) {
      rows.push_back(line);
    }
  }
  return rows;
}

TEST_F(CliGrade, WorkbookHoldsTheClassInFourSheetsInGerman) {
  const fs::path xlsx = Dir.Path / "klasse.xlsx";
  const TTermRun r =
      RunTerm(Args({"--format", "xlsx", "--output", xlsx.string(), "--title", "Klasse 4b"}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  const std::string book = WorkbookText(xlsx);
  ASSERT_EQ(Lines(book).at(0), "title: Klasse 4b");
  using Rows = std::vector<std::string>;
  // The first six counts of a row add up to the sheet's four tasks; blocks that are not on the
  // sheet are counted apart. For dana.txt that is 3 right and 1 missing, plus 1 in the seventh
  // count.
  EXPECT_EQ(SheetRows(book, "Schüler"),
            (Rows{"Schüler\tBlatt\trichtig\trichtig mit Hilfe\tfalsch\tnicht fertig\tfehlt\t"
                  "vorgerechnet\tnicht auf dem Blatt\terster Fehler",
                  "Anna Müller, 4b\t\t4\t0\t0\t0\t0\t0\t0\t",
                  "ben.txt\t\t3\t0\t1\t0\t0\t0\t0\tAufgabe 2, Zeile 2: falsch gerechnet (3+4)",
                  "Cem\t\t3\t0\t0\t1\t0\t0\t0\t", "Dana\t\t3\t0\t0\t0\t1\t0\t1\t",
                  "Emil\t\t4\t0\t0\t0\t0\t0\t0\t", "Fritz Müller\t\t1\t0\t0\t0\t3\t0\t0\t",
                  "gina.txt\t\t0\t0\t0\t0\t4\t0\t0\t"}))
      << book;
  // The counts of a row add up to the seven pupils. For 5+3*4 they are 5 right, 1 unfinished
  // (cem.txt) and 1 missing (gina.txt). The extra 7+1 of dana.txt gets no row here.
  EXPECT_EQ(SheetRows(book, "Aufgaben"),
            (Rows{"Blatt\tNr.\tAufgabe\trichtig\trichtig mit Hilfe\tfalsch\tnicht fertig\t"
                  "fehlt\tvorgerechnet\thäufigster Fehler",
                  "\t1\t5+3*4\t5\t0\t0\t1\t1\t0\t",
                  "\t2\t2*(3+4)\t4\t0\t1\t0\t2\t0\tfalsch gerechnet (1-mal)",
                  "\t3\t20-12/4\t4\t0\t0\t0\t3\t0\t", "\t4\t6*7-2\t5\t0\t0\t0\t2\t0\t"}))
      << book;
  EXPECT_EQ(SheetRows(book, "Fehler"),
            (Rows{"Fehler\tRegel\tAnzahl\tSchüler", "falsch gerechnet\t\t1\t1"}))
      << book;
  // Every CSV row, in German.
  const Rows single = SheetRows(book, "Einzeln");
  ASSERT_EQ(single.size(), Lines(kClassRows).size()) << book;
  EXPECT_EQ(single[0],
            "Schüler\tBlatt\tNr.\tAufgabe\tBewertung\tHilfen\tfalsche Zeile\t"
            "falsche Zeile (Text)\tFehler\tEinzelheit");
  // Row 0 holds the column names and anna.txt takes rows 1 to 4, so the second task of ben.txt is
  // row 6. Row 17 is the fifth row of dana.txt.
  EXPECT_EQ(single[6], "ben.txt\t\t2\t2*(3+4)\tfalsch\t0\t2\t2*8\tfalsch gerechnet\t3+4");
  EXPECT_EQ(single[17], "Dana\t\t\t7+1\tnicht auf dem Blatt\t0\t\t\t\t");
}

#ifdef KALVORA_SHEET_PDF
TEST_F(CliGrade, ClassOverviewIsAPrintablePdfOfTheThreeTables) {
  const fs::path pdf = Dir.Path / "klasse.pdf";
  const TTermRun r =
      RunTerm(Args({"--format", "pdf", "--output", pdf.string(), "--title", "Klasse 4b"}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  // -layout keeps the cells of a table row on one line of text, and the final "-" sends the text
  // to standard output, where RunCommand picks it up.
  const TTermRun text = RunCommand("pdftotext", {"-layout", "-enc", "UTF-8", pdf.string(), "-"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  // "Seite 1 von 1" also requires that this class fits on a single page.
  for (const char* part :
       {"Klassenübersicht", "Klasse 4b", "Schüler", "Aufgaben", "Fehler", "Anna Müller, 4b",
        "gina.txt", "Aufgabe 2, Zeile 2: falsch gerechnet (3+4)", "20-12/4", "Seite 1 von 1"})
    EXPECT_NE(text.Out.find(part), std::string::npos) << part << "\n" << text.Out;
  // The single rows are the workbook's, not the overview's.
  EXPECT_EQ(text.Out.find("Einzeln"), std::string::npos);
  const TTermRun info = RunCommand("pdfinfo", {pdf.string()});
  EXPECT_NE(info.Out.find("842 x 595"), std::string::npos) << info.Out;  // A4 on its side
}
#endif

TEST_F(CliGrade, CsvAndJsonGoToTheOutputFileWhenOneIsNamed) {
  const fs::path csv = Dir.Path / "klasse.csv";
  const TTermRun r = RunTerm(Args({"--output", csv.string()}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(ReadBytes(csv), kClassRows);
  const fs::path json = Dir.Path / "klasse.json";
  ASSERT_EQ(RunTerm(Args({"--format", "json", "--output", json.string()})).Status, 0);
  // --json is compared with --format json here, so the two spellings have to give the same bytes,
  // one to the file and one to standard output.
  EXPECT_EQ(ReadBytes(json), RunTerm(Args({"--json"})).Out);
}

TEST_F(CliGrade, RefusesAnOutputItCannotMakeAndTouchesNoFile) {
  const fs::path out = Dir.Path / "klasse.xlsx";
  // Read before the first run, because one case names this very file as its output. Comparing it
  // after each run shows that the refusal comes before anything is written.
  const std::string anna = ReadBytes(Files[0]);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "xlsx"}, "grade --format xlsx needs --output FILE"},
      {{"--format", "pdf"}, "grade --format pdf needs --output FILE"},
      {{"--summary"}, "--summary is gone: its tables are in --format xlsx and --format pdf"},
      {{"--format", "xlsx", "--output", Files[0]}, "--output names a pupil's file: " + Files[0]},
      {{"--output", Sheet}, "--output names the sheet of --tasks: " + Sheet},
      {{"--format", "pdf", "--output", out.string(), "--title", "a\nb"},
       "--title: the title must be one line"},
      {{"--format", "ods", "--output", out.string()}, "--format"},
  };
  for (const auto& [extra, message] : cases) {
    SCOPED_TRACE(message);
    const TTermRun r = RunTerm(Args(extra));
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(ReadBytes(Files[0]), anna);
  }
}

TEST_F(CliGrade, JsonGivesOneObjectPerPupil) {
  const TTermRun r = RunTerm(Args({"--json"}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  // One line per file in the order of Files, so the indexes 1, 3 and 5 below are ben.txt, dana.txt
  // and fritz.txt.
  ASSERT_EQ(lines.size(), Files.size());
  const json ben = json::parse(lines[1]);
  EXPECT_EQ(ben["pupil"], "ben.txt");
  EXPECT_EQ(ben["file"], Files[1]);
  EXPECT_EQ(ben["counts"],
            json::parse(
                R"({"right":3,"wrong":1,"unfinished":0,"missing":0,"not-on-sheet":0,"shown":0})"));
  // The sheet carries no code: null here, where the CSV has an empty field.
  EXPECT_EQ(ben["sheet"], nullptr);
  // A braced list of pairs that each begin with a string becomes a JSON object. Objects compare by
  // key, so the order written here does not matter, but a key too many or too few fails the test.
  const json wrong = {{"number", 2},       {"task", "2*(3+4)"}, {"status", "wrong"},
                      {"help", 0},         {"wrong_line", 2},   {"wrong_text", "2*8"},
                      {"reason", "value"}, {"detail", "3+4"}};
  EXPECT_EQ(ben["tasks"][1], wrong);
  const json dana = json::parse(lines[3]);
  // Index 4 follows the sheet's four tasks, so it is the block 7+1, which has no number.
  EXPECT_EQ(dana["tasks"][4]["number"], nullptr);
  EXPECT_EQ(dana["tasks"][4]["status"], "not-on-sheet");
  EXPECT_EQ(json::parse(lines[5])["pupil"], "Fritz Müller");
}

TEST_F(CliGrade, AFileThatCannotBeReadIsNamedAndTheOthersAreStillGraded) {
  // Placed between the first and second pupil: a run that stopped at the first unreadable file
  // would lose the rows of ben.txt and of those after it.
  Files.insert(Files.begin() + 1, (Dir.Path / "fehlt.txt").string());
  Files.push_back(Dir.Path.string());  // a directory
  const TTermRun r = RunTerm(Args({}));
  // Status 2 reports the unreadable files even though the rows of the others were printed in full.
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, kClassRows);
  EXPECT_NE(r.Err.find("cannot read " + (Dir.Path / "fehlt.txt").string()), std::string::npos)
      << r.Err;
  // The colon matters: the path of fehlt.txt begins with the folder's path too, so without it the
  // message about that file could pass for this one.
  EXPECT_NE(r.Err.find("cannot read " + Dir.Path.string() + ":"), std::string::npos) << r.Err;

  const TTermRun noSheet =
      RunTerm({"grade", "--tasks", (Dir.Path / "kein_blatt.txt").string(), Files[0]});
  EXPECT_EQ(noSheet.Status, 2);
  EXPECT_EQ(noSheet.Out, "");
  EXPECT_NE(noSheet.Err.find("kein_blatt.txt"), std::string::npos);
}

TEST(CliGradeSheet, APupilWhoCopiesTheKeyOfAGeneratedSheetIsRightThroughout) {
  const TScratchDir dir;
  const fs::path sheet = dir.Path / "blatt.txt", pupil = dir.Path / "key.txt";
  ASSERT_EQ(RunTerm({"sheet", "--format", "text", "--level", "3", "--count", "20", "--seed", "8",
                     "--output", sheet.string()})
                .Status,
            0);
  // The key's first line of a task may be written the step's way, "(-(…))" for "-(…)".
  const TTermRun key = RunTerm({"steps", "-"}, WithoutCommentLines(ReadBytes(sheet)));
  ASSERT_EQ(key.Status, 0) << key.Err;
  WriteBytes(pupil, key.Out);
  const TTermRun r = RunTerm({"grade", "--tasks", sheet.string(), pupil.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> rows = Lines(r.Out);
  ASSERT_EQ(rows.size(), 21u);
  // The pupil's file has no name line, so its file name stands in the first column. The code
  // 3-20-8 comes from the sheet given with --tasks, and the numbers must run from 1 to 20 without
  // a gap.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].rfind("key.txt,3-20-8," + std::to_string(i) + ","), 0u) << rows[i];
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_NE(rows[i].find(",right,0,,,,"), std::string::npos) << rows[i];
}

TEST(CliCheck, CommentLinesAreDroppedBeforeBlocksAreFound) {
  // A name line before the block and a note inside it leave one block of three lines; such a
  // line was a task line of a block of its own before.
  const TTermRun r =
      RunTerm({"check", "-"}, "# Kalvora: Anna, 4b\n5+3*4\n  # Nebenrechnung\n5+12\n17\n");
  EXPECT_EQ(r.Status, 0) << r.Out;
  EXPECT_EQ(r.Out,
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"step\"},"
            "{\"line\":3,\"kind\":\"step\"}],\"finished\":true,\"result\":\"17\"}\n");
}

// --- Sheet codes, marks and grading per sheet ----------------------------------------------

std::string CodeOf(const std::string& sheetText) {
  // Gives the text after the first "# Blatt: ", whose length is 9, or an empty string if the sheet
  // has no such line.
  for (const std::string& line : Lines(sheetText)) {
    if (line.rfind("# Blatt: ", 0) == 0) return line.substr(9);
  }
  return "";
}

TEST(CliSheet, ACodeGivesTheSheetOfItsLevelCountAndNumber) {
  // Besides an ordinary code, the ends of the ranges: count 1 with number 0, and count 1000 with
  // 18446744073709551615, which is 2^64-1, the largest unsigned 64-bit number. A number read as
  // signed would fail on the last.
  const struct {
    std::string Code, Level, Count, Seed;
  } cases[] = {
      {"2-12-4711", "2", "12", "4711"},
      {"1-1-0", "1", "1", "0"},
      {"3-1000-18446744073709551615", "3", "1000", "18446744073709551615"},
  };
  // Notation and title are not part of the code, so they may be given beside it and must act as
  // they do beside --level, --count and --seed.
  const std::vector<std::vector<std::string>> options = {
      {}, {"--notation", "ascii"}, {"--title", "Klasse 4b, Montag"}};
  for (const auto& c : cases) {
    for (const std::vector<std::string>& extra : options) {
      SCOPED_TRACE(c.Code + (extra.empty() ? "" : " " + extra[0]));
      std::vector<std::string> byCode = {"sheet", "--format", "text", "--code", c.Code};
      std::vector<std::string> byParts = {"sheet",   "--format", "text",   "--level", c.Level,
                                          "--count", c.Count,    "--seed", c.Seed};
      byCode.insert(byCode.end(), extra.begin(), extra.end());
      byParts.insert(byParts.end(), extra.begin(), extra.end());
      const TTermRun code = RunTerm(byCode);
      ASSERT_EQ(code.Status, 0) << code.Err;
      EXPECT_EQ(code.Out, RunTerm(byParts).Out);
      EXPECT_EQ(CodeOf(code.Out), c.Code);
    }
  }
}

TEST(CliSheet, ACodeWithLevelCountOrSeedOrNoCodeAtAllIsRefused) {
  // Level, count or seed beside a code is refused even where it agrees with it, as 2 does with
  // 2-12-4711. The other cases are a code with a part missing, a level of 4, a count of 1001, a
  // trailing letter and an empty code.
  const std::vector<std::vector<std::string>> cases = {
      {"--code", "2-12-4711", "--level", "2"},
      {"--code", "2-12-4711", "--count", "12"},
      {"--seed", "4711", "--code", "2-12-4711"},
      {"--code", "2-12"},
      {"--code", "4-12-1"},
      {"--code", "2-1001-1"},
      {"--code", "2-12-4711x"},
      {"--code", ""},
  };
  for (std::vector<std::string> args : cases) {
    // The loop variable is a copy, so the list itself stays as it is. With three words put in
    // front, args[4] is the value after a case's first option, which names the case in a failure.
    args.insert(args.begin(), {"sheet", "--format", "text"});
    const TTermRun r = RunTerm(args);
    EXPECT_EQ(r.Status, 2) << args[4];
    EXPECT_EQ(r.Out, "") << args[4];
    EXPECT_EQ(r.Err.rfind("kalvora-term: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("--code"), std::string::npos) << r.Err;
  }
}

// Short enough to type: the random number has at most six digits, and its code gives the
// sheet again.
TEST(CliSheet, WithoutASeedTheCodeIsShortAndGivesTheSheetAgain) {
  // The number differs from run to run, so several runs make it likelier that one that is too long
  // shows up.
  for (int run = 0; run < 5; ++run) {
    const TTermRun r = RunTerm({"sheet", "--format", "text", "--level", "2", "--count", "12"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string code = CodeOf(r.Out);
    ASSERT_EQ(code.rfind("2-12-", 0), 0u) << r.Out;
    // "2-12-" has five characters; what follows is the number.
    const std::string number = code.substr(5);
    EXPECT_LE(number.size(), 6u) << code;
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << code;
    // The newlines on both sides make this match the whole line, so a longer number that begins
    // with the same digits does not pass.
    EXPECT_NE(r.Out.find("\n# Nummer: " + number + "\n"), std::string::npos) << r.Out;
    EXPECT_EQ(RunTerm({"sheet", "--format", "text", "--code", code}).Out, r.Out);
  }
}

#ifdef KALVORA_SHEET_PDF
TEST(CliSheet, ACodesPdfHoldsTheSameTasks) {
  const TScratchDir dir;
  const fs::path byCode = dir.Path / "code.pdf", byParts = dir.Path / "parts.pdf";
  ASSERT_EQ(RunTerm({"sheet", "--code", "2-6-77", "--output", byCode.string()}).Status, 0);
  ASSERT_EQ(RunTerm({"sheet", "--level", "2", "--count", "6", "--seed", "77", "--output",
                     byParts.string()})
                .Status,
            0);
  const auto text = [](const fs::path& pdf) {
    return RunCommand("pdftotext", {"-layout", "-enc", "UTF-8", pdf.string(), "-"}).Out;
  };
  const std::string tasks = text(byCode);
  // The extracted text is compared and not the bytes, so data in the PDF that is not on the page,
  // such as a creation time, plays no part.
  EXPECT_EQ(tasks, text(byParts));
  for (const std::string& task :
       Lines(WithoutCommentLines(RunTerm({"sheet", "--format", "text", "--code", "2-6-77"}).Out)))
    EXPECT_NE(tasks.find(task), std::string::npos) << task;
}
#endif

// A saved file from a sheet: its code, a heading before each task, the program's lines
// marked. Anna let the program do the first task, worked the second with blank lines in it,
// and had a wrong line struck by Tipp in the third.
constexpr const char* kAnnasWork =
    "# Kalvora: Anna, 16.12.2026\n"
    "# Blatt: 1-3-17\n"
    "# 1.\n"
    "20·2:5:8+2  # Aufgabe\n"
    "40:5:8+2  # Rechenschritt\n"
    "8:8+2  # Rechenschritt\n"
    "1+2  # Rechenschritt\n"
    "3  # Rechenschritt\n"
    "\n"
    "# 2.\n"
    "16-4+20:4  # Aufgabe\n"
    "\n"
    "16-4+5\n"
    "12+5\n"
    "17\n"
    "\n"
    "# 3.\n"
    "10·10:4+3·11  # Aufgabe\n"
    "100:4+33\n"
    "25+34  # gestrichen\n"
    "25+33  # Tipp\n"
    "58\n";

// Ben, a neighbour with another sheet, saved on Windows: a byte-order mark and CR LF. Below
// his first task, finished, a block of his own; his second task has a wrong line.
std::string BensWork() {
  const std::string lf =
      "\xEF\xBB\xBF# Kalvora: Ben, 16.12.2026\n"
      "# Blatt: 2-2-5\n"
      "# 1.\n"
      "(16:8+27)·3:3  # Aufgabe\n"
      "(2+27)·3:3\n"
      "29·3:3\n"
      "87:3\n"
      "29\n"
      "\n"
      "7+1\n"
      "8\n"
      "\n"
      "# 2.\n"
      "100-1-57-(71-44)  # Aufgabe\n"
      "99-57-27\n"
      "43-27\n"
      "16  # Rechenschritt\n";
  // Changed to CR LF in one place at the end, so the text above can be written with plain
  // newlines.
  std::string crlf;
  for (const char c : lf)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

TEST(CliGradeSheet, NeighboursWithDifferentSheetsAreGradedInOneRun) {
  const TScratchDir dir;
  const fs::path anna = dir.Path / "anna.txt", ben = dir.Path / "ben.txt",
                 cem = dir.Path / "cem.txt";
  WriteBytes(anna, kAnnasWork);
  WriteBytes(ben, BensWork());
  WriteBytes(cem, "# Kalvora: Cem, 4b\n1+2\n3\n");
  // Without --tasks each file is graded against the sheet its own "# Blatt:" line names, so one
  // run can hold several sheets.
  const TTermRun r = RunTerm({"grade", anna.string(), ben.string(), cem.string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail\n"
            "Anna,1-3-17,1,20·2:5:8+2,shown,4,,,,\n"
            "Anna,1-3-17,2,16-4+20:4,right,0,,,,\n"
            "Anna,1-3-17,3,10·10:4+3·11,right,1,,,,\n"
            "Ben,2-2-5,1,(16:8+27)·3:3,right,0,,,,\n"
            "Ben,2-2-5,2,100-1-57-(71-44),wrong,1,3,43-27,value,99-57\n"
            "Ben,2-2-5,,7+1,not-on-sheet,0,,,,\n"
            "Cem,,,1+2,not-on-sheet,0,,,,\n");
  EXPECT_EQ(r.Err,
            "kalvora-term: " + cem.string() +
                " names no sheet (no line \"# Blatt: CODE\"): its blocks are not-on-sheet\n");

  // The workbook counts a right task with help apart, and a shown one as neither.
  const fs::path xlsx = dir.Path / "klasse.xlsx";
  ASSERT_EQ(
      RunTerm({"grade", "--format", "xlsx", "--output", xlsx.string(), anna.string(), ben.string()})
          .Status,
      0);
  // Anna's three tasks fall into three columns: right, right with help, and shown. Ben's second
  // task had help too but is wrong, and it counts as wrong only.
  EXPECT_EQ(SheetRows(WorkbookText(xlsx), "Schüler"),
            (std::vector<std::string>{
                "Schüler\tBlatt\trichtig\trichtig mit Hilfe\tfalsch\tnicht fertig\tfehlt\t"
                "vorgerechnet\tnicht auf dem Blatt\terster Fehler",
                "Anna\t1-3-17\t1\t1\t0\t0\t0\t1\t0\t",
                "Ben\t2-2-5\t1\t0\t1\t0\t0\t0\t1\tAufgabe 2, Zeile 3: falsch gerechnet (99-57)"}));
  const std::vector<std::string> objects = Lines(RunTerm({"grade", "--json", anna.string()}).Out);
  ASSERT_EQ(objects.size(), 1u);
  const json annaJson = json::parse(objects[0]);
  EXPECT_EQ(annaJson["sheet"], "1-3-17");
  EXPECT_EQ(annaJson["counts"]["shown"], 1);
  EXPECT_EQ(annaJson["tasks"][0]["help"], 4);

  // With --tasks every file is graded against that sheet, and its code fills the column.
  const fs::path sheet = dir.Path / "blatt.txt";
  ASSERT_EQ(
      RunTerm({"sheet", "--format", "text", "--code", "1-3-17", "--output", sheet.string()}).Status,
      0);
  const TTermRun given = RunTerm({"grade", "--tasks", sheet.string(), anna.string(), ben.string()});
  const std::vector<std::string> rows = Lines(given.Out);
  // The heading, Anna's three rows, and six for Ben: the sheet's three tasks as missing and his
  // own three blocks as not on the sheet.
  ASSERT_EQ(rows.size(), 10u);
  // Ben's own sheet is another: named, so that a teacher sees why his tasks are not on it.
  EXPECT_EQ(given.Err, "kalvora-term: " + ben.string() +
                           " names sheet \"2-2-5\", graded against --tasks " + sheet.string() +
                           "\n");
  EXPECT_EQ(rows[1], "Anna,1-3-17,1,20·2:5:8+2,shown,4,,,,");
  EXPECT_EQ(rows[4], "Ben,1-3-17,1,20·2:5:8+2,missing,0,,,,");
}

// Files handed in by mistake: a PDF, a Word file (a ZIP archive), a program, bytes of no
// kind. Each is named and graded as nothing; the class is still graded whole.
TEST_F(CliGrade, FilesThatAreNoTextAreRefusedByNameAndTheOthersGraded) {
  const fs::path pdf = Dir.Path / "blatt.pdf";
#ifdef KALVORA_SHEET_PDF
  // A real PDF where the program can make one; otherwise a short text with a PDF's first line
  // stands in for it.
  ASSERT_EQ(RunTerm({"sheet", "--seed", "1", "--output", pdf.string()}).Status, 0);
#else
  WriteBytes(pdf, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n%%EOF\n");
#endif
  // The values 0 to 255 four times over. It begins with a NUL byte, not with the signature of any
  // of the other kinds.
  std::string bytes;
  for (int i = 0; i < 1024; ++i)
    bytes += static_cast<char>(i % 256);
  std::string program = ReadBytes(KALVORA_TERM);
  // The first 65536 bytes are enough, since the ELF signature stands at the very start of a
  // program.
  program.resize(std::min<size_t>(program.size(), 1 << 16));
  // The length 8 is needed because the literal holds NUL bytes: without it the string would end
  // after the fifth byte.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"arbeit.pdf", ReadBytes(pdf)},
      {"arbeit.docx",
       std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml" + std::string(64, '\0')},
      {"kalvora-term", program},
      {"daten.bin", bytes},
  };
  // Kept from before the insertions, so that files[0] is still anna.txt in the last check;
  // Files[0] is arbeit.pdf by then.
  std::vector<std::string> files = Files;
  for (size_t i = 0; i < refused.size(); ++i) {
    WriteBytes(Dir.Path / refused[i].first, refused[i].second);
    // Index 2*i puts the refused files at 0, 2, 4 and 6, each in front of a pupil's file. A
    // refusal that ended the run or spoilt the next file would change the rows.
    Files.insert(Files.begin() + static_cast<std::ptrdiff_t>(2 * i),
                 (Dir.Path / refused[i].first).string());
  }
  const TTermRun r = RunTerm(Args({}));
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, kClassRows);
  for (const auto& [name, why] :
       std::vector<std::pair<std::string, std::string>>{{"arbeit.pdf", "it is a PDF file"},
                                                        {"arbeit.docx", "it is a ZIP archive"},
                                                        {"kalvora-term", "it is a program (ELF)"},
                                                        {"daten.bin", "it holds a NUL byte"}}) {
    EXPECT_NE(r.Err.find("kalvora-term: refused " + (Dir.Path / name).string() + ": " + why),
              std::string::npos)
        << r.Err;
  }

  // A PDF as the sheet: refused, nothing graded (it read as 679 «tasks» before).
  const TTermRun sheet = RunTerm({"grade", "--tasks", pdf.string(), files[0]});
  EXPECT_EQ(sheet.Status, 2);
  EXPECT_EQ(sheet.Out, "");
  EXPECT_EQ(sheet.Err,
            "kalvora-term: refused " + pdf.string() + ": it is a PDF file, not a text file\n");
}

TEST(CliCheck, TheMarksOfASavedFileAreReadBackAsRoles) {
  // The program's lines are shown, never judged (without its mark «3*7» is a wrong line of
  // the pupil's), a struck line is blank, and a task line of «Aufgabe» holds its block over
  // a blank line.
  const TTermRun check =
      RunTerm({"check", "-"}, "2*(3+4)\n3*7  # Rechenschritt\n21\n\n2*(3+4)\n3*7\n21\n\n" +
                                  std::string(kAnnasWork));
  // One wrong line in one block is enough for status 1, although the other four blocks are
  // finished.
  EXPECT_EQ(check.Status, 1);
  // The first two blocks differ only in the mark on 3*7. With it the line is shown and 21 counts
  // as a step; without it the value changes from 14 to 21, and the line after the wrong one stays
  // unchecked. In Anna's third block the struck line keeps its number 3, so the lines below it are
  // 4 and 5.
  EXPECT_EQ(check.Out,
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"shown\"},"
            "{\"line\":3,\"kind\":\"step\"}],\"finished\":true,\"result\":\"21\"}\n"
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"wrong\","
            "\"reason\":\"changed\",\"message\":\"In dieser Zeile hat sich der Wert des Terms "
            "verändert. Vergleiche sie mit der Zeile darüber.\"},{\"line\":3,\"kind\":"
            "\"unchecked\"}],\"finished\":false,\"result\":null}\n"
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"shown\"},"
            "{\"line\":3,\"kind\":\"shown\"},{\"line\":4,\"kind\":\"shown\"},{\"line\":5,"
            "\"kind\":\"shown\"}],\"finished\":true,\"result\":\"3\"}\n"
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"partial\"},"
            "{\"line\":3,\"kind\":\"step\"},{\"line\":4,\"kind\":\"step\"}],\"finished\":true,"
            "\"result\":\"17\"}\n"
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"step\"},"
            "{\"line\":3,\"kind\":\"blank\"},{\"line\":4,\"kind\":\"shown\"},{\"line\":5,"
            "\"kind\":\"step\"}],\"finished\":true,\"result\":\"58\"}\n");
  // Tipp goes on from the program's last line.
  EXPECT_EQ(RunTerm({"hint", "--stage", "3", "-"}, "2+3*4  # Aufgabe\n2+12  # Tipp\n").Out,
            "{\"line\":2,\"term\":\"2+12\",\"operations\":[\"2+12\"],\"values\":[14],\"rule\":null,"
            "\"next\":\"14\",\"finished\":false,\"message\":\"So geht es weiter: 14\"}\n");
}

}  // namespace
}  // namespace kalvora::testing
