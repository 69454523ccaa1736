// kalvora-term sheet and grade as a teacher uses them: a text sheet, a class's files, the
// CSV, JSON and summary, and what happens to files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "term_runner.h"

namespace kalvora::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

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
  EXPECT_EQ(RunTerm(args).Out, first.Out);
  EXPECT_TRUE(first.Err.empty()) << first.Err;

  const TTermRun tasks = RunTerm({"task", "--level", "3", "--count", "20", "--seed", "4711"});
  EXPECT_EQ(first.Out,
            "# Kalvora-Arbeitsblatt: Termvereinfachung – Stufe 3\n# Stufe: 3\n# Nummer: 4711\n" +
                tasks.Out);

  const TScratchDir dir;
  const fs::path file = dir.Path / "blatt.txt";
  const TTermRun written =
      RunTerm({"sheet", "--format", "text", "--level", "3", "--count", "20", "--seed", "4711",
               "--notation", "ascii", "--output", file.string()});
  ASSERT_EQ(written.Status, 0) << written.Err;
  EXPECT_EQ(written.Out, "");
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
    WriteBytes(Sheet,
               "# Kalvora-Arbeitsblatt: Probe\n# Stufe: 1\n5+3*4\n2*(3+4)\n20-12/4\n6*7-2\n");
    const std::string right1 = "5+3*4\n5+12\n17\n", right2 = "2*(3+4)\n2*7\n14\n",
                      right3 = "20-12/4\n20-3\n17\n", right4 = "6*7-2\n42-2\n40\n";
    // The name runs to the last comma, the class included; CSV quotes it for its comma.
    Pupil("anna.txt", "# Kalvora: Anna Müller, 4b, 15.12.2026\n" + right1 + "\n" + right2 + "\n" +
                          right3 + "\n" + right4);
    Pupil("ben.txt", right1 + "\n2*(3+4)\n2*8\n16\n\n" + right3 + "\n" + right4);
    Pupil("cem.txt",
          "# Kalvora: Cem, 4b\n5+3*4\n5+12\n\n" + right2 + "\n" + right3 + "\n" + right4);
    Pupil("dana.txt", "# Kalvora: Dana, 4b\n" + right4 + "\n7+1\n8\n\n" + right2 + "\n" + right1);
    std::string windows = "\xEF\xBB\xBF# Kalvora: Emil, 4b\n" + right1 + "\n" + right2 + "\n" +
                          right3 + "\n" + right4;
    std::string crlf;
    for (const char c : windows)
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Pupil("emil.txt", crlf);
    Pupil("fritz.txt", "# Kalvora: Fritz M\xFCller, 4b\n" + right1);  // Latin-1
    Pupil("gina.txt", "");
  }

  void Pupil(const std::string& name, const std::string& bytes) {
    WriteBytes(Dir.Path / name, bytes);
    Files.push_back((Dir.Path / name).string());
  }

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

constexpr const char* kClassRows =
    "pupil,number,task,status,wrong_line,wrong_text,reason,detail\n"
    "\"Anna Müller, 4b\",1,5+3*4,right,,,,\n"
    "\"Anna Müller, 4b\",2,2*(3+4),right,,,,\n"
    "\"Anna Müller, 4b\",3,20-12/4,right,,,,\n"
    "\"Anna Müller, 4b\",4,6*7-2,right,,,,\n"
    "ben.txt,1,5+3*4,right,,,,\n"
    "ben.txt,2,2*(3+4),wrong,2,2*8,value,3+4\n"
    "ben.txt,3,20-12/4,right,,,,\n"
    "ben.txt,4,6*7-2,right,,,,\n"
    "Cem,1,5+3*4,unfinished,,,,\n"
    "Cem,2,2*(3+4),right,,,,\n"
    "Cem,3,20-12/4,right,,,,\n"
    "Cem,4,6*7-2,right,,,,\n"
    "Dana,1,5+3*4,right,,,,\n"
    "Dana,2,2*(3+4),right,,,,\n"
    "Dana,3,20-12/4,missing,,,,\n"
    "Dana,4,6*7-2,right,,,,\n"
    "Dana,,7+1,not-on-sheet,,,,\n"
    "Emil,1,5+3*4,right,,,,\n"
    "Emil,2,2*(3+4),right,,,,\n"
    "Emil,3,20-12/4,right,,,,\n"
    "Emil,4,6*7-2,right,,,,\n"
    "Fritz Müller,1,5+3*4,right,,,,\n"
    "Fritz Müller,2,2*(3+4),missing,,,,\n"
    "Fritz Müller,3,20-12/4,missing,,,,\n"
    "Fritz Müller,4,6*7-2,missing,,,,\n"
    "gina.txt,1,5+3*4,missing,,,,\n"
    "gina.txt,2,2*(3+4),missing,,,,\n"
    "gina.txt,3,20-12/4,missing,,,,\n"
    "gina.txt,4,6*7-2,missing,,,,\n";

TEST_F(CliGrade, GivesARowPerTaskAndPupil) {
  const TTermRun r = RunTerm(Args({}));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, kClassRows);
  EXPECT_EQ(r.Err, "");
}

TEST_F(CliGrade, SummaryCountsEachPupilAndTheClassMistakes) {
  const TTermRun r = RunTerm(Args({"--summary"}));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, std::string(kClassRows) +
                       "\npupil,right,wrong,unfinished,missing,not-on-sheet\n"
                       "\"Anna Müller, 4b\",4,0,0,0,0\n"
                       "ben.txt,3,1,0,0,0\n"
                       "Cem,3,0,1,0,0\n"
                       "Dana,3,0,0,1,1\n"
                       "Emil,4,0,0,0,0\n"
                       "Fritz Müller,1,0,0,3,0\n"
                       "gina.txt,0,0,0,4,0\n"
                       "\nmistake,count\n"
                       "value,1\n");
}

TEST_F(CliGrade, JsonGivesOneObjectPerPupil) {
  const TTermRun r = RunTerm(Args({"--json", "--summary"}));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), Files.size() + 1);
  const json ben = json::parse(lines[1]);
  EXPECT_EQ(ben["pupil"], "ben.txt");
  EXPECT_EQ(ben["file"], Files[1]);
  EXPECT_EQ(ben["counts"],
            json::parse(R"({"right":3,"wrong":1,"unfinished":0,"missing":0,"not-on-sheet":0})"));
  const json wrong = {{"number", 2},     {"task", "2*(3+4)"},   {"status", "wrong"},
                      {"wrong_line", 2}, {"wrong_text", "2*8"}, {"reason", "value"},
                      {"detail", "3+4"}};
  EXPECT_EQ(ben["tasks"][1], wrong);
  const json dana = json::parse(lines[3]);
  EXPECT_EQ(dana["tasks"][4]["number"], nullptr);
  EXPECT_EQ(dana["tasks"][4]["status"], "not-on-sheet");
  EXPECT_EQ(json::parse(lines[5])["pupil"], "Fritz Müller");
  const json summary = json::parse(lines.back());
  EXPECT_EQ(summary["class"]["pupils"], Files.size());
  EXPECT_EQ(summary["class"]["counts"]["right"], 18);
  EXPECT_EQ(summary["class"]["mistakes"], json::parse(R"({"value":1})"));
}

TEST_F(CliGrade, AFileThatCannotBeReadIsNamedAndTheOthersAreStillGraded) {
  Files.insert(Files.begin() + 1, (Dir.Path / "fehlt.txt").string());
  Files.push_back(Dir.Path.string());  // a directory
  const TTermRun r = RunTerm(Args({}));
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, kClassRows);
  EXPECT_NE(r.Err.find("cannot read " + (Dir.Path / "fehlt.txt").string()), std::string::npos)
      << r.Err;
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
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].rfind("key.txt," + std::to_string(i) + ","), 0u) << rows[i];
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_NE(rows[i].find(",right,,,,"), std::string::npos) << rows[i];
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

}  // namespace
}  // namespace kalvora::testing
