// The worksheet as a PDF, read back with pdftotext (poppler-utils): the fields, the code on
// every page, the tasks in order in two columns, and after a page break or in a file of its
// own the key, each task's lines those of `kalvora-term steps` as the tasks write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

// The text of one half of a page (pdftotext -layout, cropped in points of A4): the left
// column or the right one.
std::string HalfPage(const fs::path& pdf, size_t page, bool right) {
  const std::string p = std::to_string(page + 1);
  const TTermRun r = RunCommand(
      "pdftotext", {"-layout", "-enc", "UTF-8", "-f", p, "-l", p, "-x", right ? "298" : "0", "-y",
                    "0", "-W", "298", "-H", "842", pdf.string(), "-"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::string text = r.Out;
  std::erase(text, '\f');  // the page's end
  return text;
}

// "N.   text" lines: a task, or the first line of its key.
const std::regex kNumbered(R"(^\s*(\d+)\.\s+(\S.*?)\s*$)");
const std::regex kFooter(R"(^\s*Seite \d+ von \d+\s*$)");

// The key's cells from the pages from on, by number: the lines of a cell are the rows below
// its numbered one in the same column, up to the next number.
std::map<int, std::vector<std::string>> KeyCells(const fs::path& pdf, size_t from, size_t pages) {
  std::map<int, std::vector<std::string>> cells;
  for (size_t p = from; p < pages; ++p) {
    for (const bool right : {false, true}) {
      std::vector<std::string>* cell = nullptr;  // none above the first number: the heading
      for (const std::string& line : LinesOf(HalfPage(pdf, p, right))) {
        std::smatch m;
        if (Trimmed(line).empty() || std::regex_match(line, kFooter)) continue;
        if (std::regex_match(line, m, kNumbered)) {
          cell = &cells[std::stoi(m[1].str())];
          EXPECT_TRUE(cell->empty()) << "twice: " << line;
          cell->push_back(m[2].str());
        } else if (cell) {
          cell->push_back(Trimmed(line));
        }
      }
    }
  }
  return cells;
}

// The key of each task as the sheet prints it, by number.
std::map<int, std::vector<std::string>> ExpectedKey(int level, int count, uint64_t seed) {
  const TSheet sheet =
      MakeSheet({.Level = level, .Count = count, .Seed = seed, .Title = "", .Key = true});
  std::map<int, std::vector<std::string>> key;
  for (size_t i = 0; i < sheet.Key.size(); ++i)
    key[static_cast<int>(i) + 1] = sheet.Key[i];
  return key;
}

// The tasks on the pages before the key, in the order of their numbers: two to a line where
// they stand in two columns.
std::vector<std::string> TasksShown(const TPdfText& text, size_t key) {
  std::vector<std::string> shown;
  const std::regex task(R"((\d+)\.\s+(\S+))");
  for (size_t p = 0; p < key; ++p) {
    for (const std::string& line : LinesOf(text.Pages[p])) {
      if (line.find("Blatt") != std::string::npos) continue;
      for (auto m = std::sregex_iterator(line.begin(), line.end(), task);
           m != std::sregex_iterator(); ++m) {
        EXPECT_EQ((*m)[1].str(), std::to_string(shown.size() + 1)) << line;
        shown.push_back((*m)[2].str());
      }
    }
  }
  return shown;
}

size_t KeyPage(const TPdfText& text) {
  size_t key = 0;
  while (key < text.Pages.size() && text.Pages[key].find("Lösungen") == std::string::npos)
    ++key;
  return key;
}

std::string WithoutBrackets(std::string text) {
  std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
  return text;
}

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

TEST(CliSheetPdf, ShowsFieldsTheCodeTasksInOrderAndTheKeyAfterAPageBreak) {
  const TScratchDir dir;
  bool negativeLine = false;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string seed = std::to_string(100 + level);
    const std::string code = std::to_string(level) + "-20-" + seed;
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
    for (const char* field : {"Name:", "Klasse:", "Datum:"})
      EXPECT_NE(first.find(field), std::string::npos) << field;

    // The code at the top of every page, the page's number at its foot.
    for (size_t p = 0; p < text.Pages.size(); ++p) {
      const std::vector<std::string> lines = LinesOf(text.Pages[p]);
      size_t top = 0;
      while (top < lines.size() && Trimmed(lines[top]).empty())
        ++top;
      ASSERT_LT(top, lines.size());
      EXPECT_TRUE(std::regex_search(lines[top], std::regex("Blatt\\s+" + code + "$")))
          << "page " << p + 1 << ": " << lines[top];
      const std::string footer =
          "Seite " + std::to_string(p + 1) + " von " + std::to_string(text.Pages.size());
      EXPECT_NE(text.Pages[p].find(footer), std::string::npos) << footer;
    }

    const size_t key = KeyPage(text);
    ASSERT_LT(key, text.Pages.size()) << "no key";
    ASSERT_GT(key, 0u) << "the key shares a page with the tasks";
    if (level == 1) {
      EXPECT_LE(key, 2u) << "20 tasks of level 1 on more than 2 pages";
    }
    EXPECT_EQ(TasksShown(text, key), SheetTasks(level, 20, seed));

    // The key: as MakeSheet has it, and each line the one of `steps` but for brackets; a
    // line that is only a negative number without them.
    const std::map<int, std::vector<std::string>> shown = KeyCells(pdf, key, text.Pages.size());
    EXPECT_EQ(shown, ExpectedKey(level, 20, std::stoull(seed)));
    const std::vector<std::string> tasks = SheetTasks(level, 20, seed);
    const std::vector<std::vector<std::string>> steps =
        StepsOf(SheetTasks(level, 20, seed, "ascii"));
    ASSERT_EQ(steps.size(), 20u);
    for (const auto& [number, lines] : shown) {
      const std::vector<std::string>& step = steps.at(static_cast<size_t>(number - 1));
      ASSERT_EQ(lines.size(), step.size()) << number;
      EXPECT_EQ(lines[0], tasks.at(static_cast<size_t>(number - 1)));
      for (size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(WithoutBrackets(lines[k]), WithoutBrackets(SchoolText(step[k])));
        if (std::regex_match(step[k], std::regex(R"(\(-\d+\))"))) {
          EXPECT_EQ(lines[k], step[k].substr(1, step[k].size() - 2));  // -165, not (-165)
          negativeLine = true;
        }
      }
    }
  }
  EXPECT_TRUE(negativeLine) << "no step line of a lone negative number on these sheets";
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

// --key FILE: the key in a file of its own, headed «Lösungen», the sheet without it; with
// --format text the text sheet is what it was without --key.
TEST(CliSheetPdf, WritesTheKeyToAFileOfItsOwn) {
  const TScratchDir dir;
  const fs::path sheet = dir.Path / "blatt.pdf", key = dir.Path / "loesungen.pdf";
  const fs::path plain = dir.Path / "ohne.pdf", both = dir.Path / "beide.pdf";
  const std::vector<std::string> args = {"sheet", "--level", "3", "--count", "20", "--seed", "103"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more.begin(), more.end());
    return RunTerm(all);
  };
  const TTermRun made = with({"--output", sheet.string(), "--key", key.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  EXPECT_EQ(made.Out, "");
  EXPECT_EQ(made.Err, "");
  ASSERT_EQ(with({"--output", plain.string(), "--no-key"}).Status, 0);
  ASSERT_EQ(with({"--output", both.string()}).Status, 0);

  // The sheet is the one without a key.
  EXPECT_EQ(RunCommand("pdftotext", {"-layout", sheet.string(), "-"}).Out,
            RunCommand("pdftotext", {"-layout", plain.string(), "-"}).Out);

  const TPdfText text = PdfText(key);
  ASSERT_FALSE(text.Pages.empty());
  const std::vector<std::string> lines = LinesOf(text.Pages[0]);
  size_t top = 0;
  while (top < lines.size() && Trimmed(lines[top]).empty())
    ++top;
  ASSERT_LT(top, lines.size());
  EXPECT_EQ(Trimmed(lines[top]).rfind("Lösungen", 0), 0u) << lines[top];
  for (const std::string& page : text.Pages)
    EXPECT_NE(page.find("3-20-103"), std::string::npos);
  const std::map<int, std::vector<std::string>> cells = KeyCells(key, 0, text.Pages.size());
  EXPECT_EQ(cells, ExpectedKey(3, 20, 103));
  const TPdfText together = PdfText(both);
  EXPECT_EQ(cells, KeyCells(both, KeyPage(together), together.Pages.size()));
  std::string all;
  for (const std::string& page : text.Pages)
    all += page;
  EXPECT_FALSE(std::regex_search(all, std::regex(R"((^|\s)\(-\d+\)(\s|$))")));

  const fs::path key2 = dir.Path / "key2.pdf";
  const TTermRun textSheet = with({"--format", "text", "--key", key2.string()});
  ASSERT_EQ(textSheet.Status, 0) << textSheet.Err;
  EXPECT_EQ(textSheet.Out, with({"--format", "text"}).Out);
  EXPECT_EQ(RunCommand("pdftotext", {"-layout", key2.string(), "-"}).Out,
            RunCommand("pdftotext", {"-layout", key.string(), "-"}).Out);
}

TEST(CliSheetPdf, RefusesAKeyWithoutAPlaceOfItsOwn) {
  const TScratchDir dir;
  const std::string pdf = (dir.Path / "blatt.pdf").string();
  struct TCase {
    std::vector<std::string> Args;
    std::string Named;  // in the message
  };
  const TCase cases[] = {
      {{"sheet", "--output", pdf, "--key", (dir.Path / "k.pdf").string(), "--no-key"}, "--no-key"},
      {{"sheet", "--output", pdf, "--key", pdf}, pdf},
      {{"sheet", "--output", pdf, "--key", (dir.Path / "." / "blatt.pdf").string()}, "blatt.pdf"},
      {{"sheet", "--format", "text", "--key", (dir.Path / "no/such/dir/k.pdf").string()},
       "no/such/dir/k.pdf"},
  };
  for (const TCase& c : cases) {
    const TTermRun r = RunTerm(c.Args);
    EXPECT_EQ(r.Status, 2) << c.Named;
    EXPECT_NE(r.Err.find(c.Named), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_FALSE(fs::exists(dir.Path / "k.pdf"));
}

TEST(CliSheetPdf, AThousandTasksOnAsManyPagesAsTheyNeed) {
  const TScratchDir dir;
  const fs::path pdf = dir.Path / "tausend.pdf";
  const TTermRun made = RunTerm({"sheet", "--level", "1", "--count", "1000", "--seed", "7",
                                 "--no-key", "--output", pdf.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  const TPdfText text = PdfText(pdf);
  EXPECT_GE(text.Pages.size(), 50u);
  for (size_t p = 0; p < text.Pages.size(); ++p)
    EXPECT_NE(text.Pages[p].find("Blatt   1-1000-7"), std::string::npos) << p + 1;
  EXPECT_EQ(TasksShown(text, text.Pages.size()), SheetTasks(1, 1000, "7"));
}

}  // namespace
}  // namespace kalvora::testing
