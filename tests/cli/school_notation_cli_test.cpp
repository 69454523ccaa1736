// The school's notation through kalvora-term: the table of drift cases through check, hint
// and grade, the term field's cases through steps, and sheets in school signs that read back
// as the same tasks.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "school_notation_cases.h"
#include "term_runner.h"

namespace kalvora::testing {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// Each block's result, "unfinished" or "wrong", from check's or hint's objects.
std::vector<std::string> Results(const std::string& out, bool hint) {
  std::vector<std::string> results;
  for (const std::string& line : OutputLines(out)) {
    const json block = json::parse(line);
    if (hint) {
      results.push_back(block["finished"].get<bool>() ? block["term"].get<std::string>()
                                                      : "unfinished");
      continue;
    }
    bool wrong = false;
    for (const json& verdict : block["verdicts"])
      wrong |= verdict["kind"] == "wrong";
    results.push_back(wrong                           ? "wrong"
                      : block["finished"].get<bool>() ? block["result"].get<std::string>()
                                                      : "unfinished");
  }
  return results;
}

TEST(CliSchoolNotation, CheckAndHintReadEveryDriftCase) {
  for (const TNotationCase& c : NotationCases()) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = {"check", "--"};
    args.insert(args.end(), c.Lines.begin(), c.Lines.end());
    const TTermRun arguments = RunTerm(args);
    EXPECT_EQ(arguments.Status, 0) << arguments.Out;
    EXPECT_EQ(Results(arguments.Out, false), c.Results);
    const TTermRun stream = RunTerm({"check", "-"}, Joined(c.Lines));
    EXPECT_EQ(stream.Out, arguments.Out);
    const TTermRun hint = RunTerm({"hint", "-"}, Joined(c.Lines));
    EXPECT_EQ(Results(hint.Out, true), c.Results) << hint.Out;
  }
}

TEST(CliSchoolNotation, GradeReadsEveryDriftCase) {
  const TScratchDir dir;
  for (const TNotationCase& c : NotationCases()) {
    SCOPED_TRACE(c.Name);
    // The sheet holds each block's task as the compiler writes it: the school's signs of a
    // pupil's task make no difference.
    std::string sheet = "# Kalvora-Arbeitsblatt: Drift\n";
    const fs::path pupil = dir.Path / "anna.txt", sheetFile = dir.Path / "blatt.txt";
    WriteBytes(pupil, Joined(c.Lines));
    // The tasks: each block's first line that is neither comment nor heading.
    bool start = true;
    for (const std::string& line : c.Lines) {
      const bool blank = line.find_first_not_of(" \t") == std::string::npos;
      const bool skipped = line.find('#') != std::string::npos ||
                           (!line.empty() && line.back() == ':') || line.ends_with(": ");
      if (blank) start = true;
      if (blank || skipped || !start) continue;
      sheet += line + "\n";
      start = false;
    }
    WriteBytes(sheetFile, sheet);
    const TTermRun r = RunTerm({"grade", "--tasks", sheetFile.string(), pupil.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> rows = OutputLines(r.Out);
    ASSERT_EQ(rows.size(), c.Results.size() + 1) << r.Out;
    for (size_t i = 1; i < rows.size(); ++i)
      EXPECT_NE(rows[i].find(",right,0,,,,"), std::string::npos) << rows[i];
  }
}

TEST(CliSchoolNotation, StepsReadsTheTermFieldsSigns) {
  for (const TTermFieldCase& c : TermFieldCases()) {
    const TTermRun r = RunTerm({"steps", "--", c.Typed});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(OutputLines(r.Out), c.Lines);
  }
  // An error's position counts the characters as typed: «·» is one, as "*" is.
  const std::string ascii = RunTerm({"steps", "2**3+"}).Out;
  EXPECT_NE(ascii.find("Position: 3 "), std::string::npos) << ascii;
  EXPECT_EQ(RunTerm({"steps", "2\u00B7\u00B73+"}).Out,
            "2\u00B7\u00B73+" + ascii.substr(ascii.find('\n')));
}

// A sheet in school signs holds the tasks of one in the old signs: each of its lines, given
// to check after the old one, is the same term (unchanged). And --notation ascii is the old
// sheet, the tasks of `task`.
TEST(CliSchoolNotation, ASheetInSchoolSignsHoldsTheSameTasks) {
  const std::vector<std::string> args = {"sheet",   "--format", "text",   "--level", "3",
                                         "--count", "40",       "--seed", "21"};
  const TTermRun school = RunTerm(args);
  std::vector<std::string> asciiArgs = args;
  asciiArgs.insert(asciiArgs.end(), {"--notation", "ascii"});
  const TTermRun ascii = RunTerm(asciiArgs);
  ASSERT_EQ(school.Status, 0) << school.Err;
  ASSERT_EQ(ascii.Status, 0) << ascii.Err;
  const TTermRun tasks = RunTerm({"task", "--level", "3", "--count", "40", "--seed", "21"});
  EXPECT_EQ(ascii.Out,
            "# Kalvora-Arbeitsblatt: Termvereinfachung – Stufe 3\n# Stufe: 3\n# Nummer: 21\n"
            "# Blatt: 3-40-21\n" +
                tasks.Out);
  const std::vector<std::string> schoolLines = OutputLines(school.Out);
  const std::vector<std::string> asciiLines = OutputLines(ascii.Out);
  ASSERT_EQ(schoolLines.size(), asciiLines.size());
  std::vector<std::string> check = {"check", "--"};
  bool bars = false;
  for (size_t i = 4; i < schoolLines.size(); ++i) {
    EXPECT_EQ(schoolLines[i].find_first_of("*/"), std::string::npos) << schoolLines[i];
    EXPECT_EQ(schoolLines[i].find("ABS"), std::string::npos) << schoolLines[i];
    bars |= schoolLines[i].find('|') != std::string::npos;
    check.insert(check.end(), {asciiLines[i], schoolLines[i], ""});
  }
  EXPECT_TRUE(bars) << "a sheet of level 3 with ABS";
  for (const std::string& line : OutputLines(RunTerm(check).Out))
    EXPECT_EQ(json::parse(line)["verdicts"][1]["reason"], "unchanged") << line;
}

}  // namespace
}  // namespace kalvora::testing
