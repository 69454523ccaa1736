// The worksheet as a PDF, read back with pdftotext (poppler-utils): the fields, the tasks in
// order, and after a page break the key, each solution equal to `kalvora-term steps`.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "teacher/sheet.h"
#include "term_runner.h"

namespace kalvora::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct TPdfText {
  std::vector<std::string> Pages;  // pdftotext -layout, one text per page
};

TPdfText PdfText(const fs::path& pdf) {
  const TTermRun r = RunCommand("pdftotext", {"-layout", "-enc", "UTF-8", pdf.string(), "-"});
  EXPECT_EQ(r.Status, 0) << "pdftotext (poppler-utils, scripts/packages/print.txt): " << r.Err;
  TPdfText text;
  std::string page;
  std::istringstream in(r.Out);
  while (std::getline(in, page, '\f'))
    text.Pages.push_back(page);
  if (!text.Pages.empty() &&
      Trimmed(text.Pages.back()).find_first_not_of('\n') == std::string::npos)
    text.Pages.pop_back();
  return text;
}

// "Nummer: S · Seite p von n", at the foot of every page.
bool IsFooter(const std::string& line, const std::string& seed) {
  return std::regex_match(line, std::regex("Nummer: " + seed + " · Seite [0-9]+ von [0-9]+"));
}

// "12.   term" lines: a task on the sheet, or the first line of its solution in the key.
const std::regex kNumbered(R"(^\s*(\d+)\.\s+(\S.*?)\s*$)");

std::vector<std::string> SheetTasks(int level, int count, const std::string& seed,
                                    const std::string& notation = "school") {
  const TTermRun r =
      RunTerm({"sheet", "--format", "text", "--level", std::to_string(level), "--count",
               std::to_string(count), "--seed", seed, "--notation", notation});
  std::vector<std::string> tasks;
  for (const std::string& line : LinesOf(r.Out)) {
    if (line.rfind('#', 0) != 0) tasks.push_back(line);
  }
  return tasks;
}

// The solution of each task as `kalvora-term steps` prints it.
std::vector<std::vector<std::string>> StepsOf(const std::vector<std::string>& tasks) {
  std::string input;
  for (const std::string& task : tasks)
    input += task + "\n";
  const TTermRun r = RunTerm({"steps", "-"}, input);
  std::vector<std::vector<std::string>> solutions(1);
  for (const std::string& line : LinesOf(r.Out)) {
    if (line.empty()) {
      solutions.emplace_back();
    } else {
      solutions.back().push_back(line);
    }
  }
  return solutions;
}

TEST(CliSheetPdf, ShowsFieldsTasksInOrderAndTheKeyAfterAPageBreak) {
  const TScratchDir dir;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string seed = std::to_string(100 + level);
    const fs::path pdf = dir.Path / ("blatt" + seed + ".pdf");
    const TTermRun made = RunTerm({"sheet", "--level", std::to_string(level), "--count", "20",
                                   "--seed", seed, "--output", pdf.string()});
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(made.Out, "");
    EXPECT_EQ(made.Err, "");  // Qt's notes on the platform stay out of it
    const TPdfText text = PdfText(pdf);
    ASSERT_GE(text.Pages.size(), 2u);

    const std::string& first = text.Pages[0];
    EXPECT_NE(first.find("Termvereinfachung – Stufe " + std::to_string(level)), std::string::npos);
    for (const char* field : {"Name:", "Klasse:", "Datum:", ("Nummer: " + seed).c_str()})
      EXPECT_NE(first.find(field), std::string::npos) << field;

    for (size_t p = 0; p < text.Pages.size(); ++p) {
      const std::string footer = "Nummer: " + seed + " · Seite " + std::to_string(p + 1) + " von " +
                                 std::to_string(text.Pages.size());
      EXPECT_NE(text.Pages[p].find(footer), std::string::npos) << footer;
    }

    size_t key = 0;
    for (; key < text.Pages.size(); ++key) {
      if (text.Pages[key].find("Lösungen") != std::string::npos) break;
    }
    ASSERT_LT(key, text.Pages.size()) << "no key";
    ASSERT_GT(key, 0u) << "the key shares a page with the tasks";

    const std::vector<std::string> tasks = SheetTasks(level, 20, seed);
    std::vector<std::string> shown;
    std::smatch m;
    for (size_t p = 0; p < key; ++p) {
      for (const std::string& line : LinesOf(text.Pages[p])) {
        if (!std::regex_match(line, m, kNumbered)) continue;
        EXPECT_EQ(m[1].str(), std::to_string(shown.size() + 1)) << line;
        shown.push_back(m[2].str());
      }
    }
    EXPECT_EQ(shown, tasks);

    // The key: what `steps` prints for each task, written in school signs as the sheet is.
    std::vector<std::vector<std::string>> expected = StepsOf(SheetTasks(level, 20, seed, "ascii"));
    for (std::vector<std::string>& solution : expected) {
      for (std::string& line : solution)
        line = SchoolText(line);
    }
    std::vector<std::vector<std::string>> solutions;
    bool title = false;
    for (size_t p = key; p < text.Pages.size(); ++p) {
      for (const std::string& line : LinesOf(text.Pages[p])) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty()) continue;
        if (!title) {
          EXPECT_EQ(trimmed, "Lösungen");  // the first line of its page
          title = true;
          continue;
        }
        if (trimmed == "Nummer: " + seed || IsFooter(trimmed, seed)) continue;
        if (std::regex_match(line, m, kNumbered)) {
          EXPECT_EQ(m[1].str(), std::to_string(solutions.size() + 1)) << line;
          solutions.push_back({m[2].str()});
        } else {
          ASSERT_FALSE(solutions.empty()) << line;
          solutions.back().push_back(trimmed);
        }
      }
    }
    EXPECT_EQ(solutions, expected);
  }
}

TEST(CliSheetPdf, EmbedsItsFontsAndGivesTheSameTextForTheSameNumber) {
  const TScratchDir dir;
  const fs::path a = dir.Path / "a.pdf", b = dir.Path / "b.pdf";
  for (const fs::path& pdf : {a, b}) {
    ASSERT_EQ(
        RunTerm({"sheet", "--level", "3", "--count", "30", "--seed", "5", "--output", pdf.string()})
            .Status,
        0);
  }
  EXPECT_EQ(RunCommand("pdftotext", {"-layout", a.string(), "-"}).Out,
            RunCommand("pdftotext", {"-layout", b.string(), "-"}).Out);
  const std::vector<std::string> fonts = LinesOf(RunCommand("pdffonts", {a.string()}).Out);
  ASSERT_GT(fonts.size(), 2u);
  for (size_t i = 2; i < fonts.size(); ++i) {
    std::istringstream columns(fonts[i].substr(
        fonts[i].find("Identity-H") == std::string::npos ? 0 : fonts[i].find("Identity-H") + 10));
    std::string emb;
    columns >> emb;
    EXPECT_EQ(emb, "yes") << fonts[i];
  }
}

TEST(CliSheetPdf, LeavesOutTheKeyOnRequestAndWrapsALongTitle) {
  const TScratchDir dir;
  const fs::path pdf = dir.Path / "ohne.pdf";
  std::string title = "Klasse 4b";
  for (int i = 1; i <= 25; ++i)
    title += " Wort" + std::to_string(i);
  const TTermRun r = RunTerm({"sheet", "--count", "5", "--seed", "2", "--no-key", "--title", title,
                              "--output", pdf.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const TPdfText text = PdfText(pdf);
  std::string all;
  for (const std::string& page : text.Pages)
    all += page;
  EXPECT_EQ(all.find("Lösungen"), std::string::npos);
  for (int i = 1; i <= 25; ++i) {
    const std::regex word("Wort" + std::to_string(i) + "(?![0-9])");
    EXPECT_TRUE(std::regex_search(all, word)) << i;  // wrapped, never cut
  }

  // A title far longer than a page: wrapped over pages, every letter kept, in a moment.
  std::string huge;
  for (int i = 0; i < 8000; ++i)  // within the 128 KiB a shell argument may hold
    huge += "Wort" + std::to_string(i) + " ";
  const fs::path long_pdf = dir.Path / "lang.pdf";
  ASSERT_EQ(RunTerm({"sheet", "--count", "1", "--seed", "2", "--no-key", "--title", huge,
                     "--output", long_pdf.string()})
                .Status,
            0);
  std::string longText;
  for (const std::string& page : PdfText(long_pdf).Pages)
    longText += page;
  for (const int i : {0, 1, 4000, 7999}) {
    const std::regex word("Wort" + std::to_string(i) + "(?![0-9])");
    EXPECT_TRUE(std::regex_search(longText, word)) << i;
  }

  const TTermRun unwritable =
      RunTerm({"sheet", "--count", "2", "--output", (dir.Path / "no/such/dir/x.pdf").string()});
  EXPECT_EQ(unwritable.Status, 2);
  EXPECT_NE(unwritable.Err.find("no/such/dir/x.pdf"), std::string::npos) << unwritable.Err;
}

}  // namespace
}  // namespace kalvora::testing
