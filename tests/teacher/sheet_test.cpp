// Worksheets: the tasks of `task`, the key of `steps`, the text sheet and the page layout.
#include "teacher/sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/text_lines.h"
#include "engine/school_signs.h"
#include "practice/tasks.h"
#include "teacher/grade.h"

namespace kalvora {
namespace {

TEST(Sheet, SolutionLinesAreTheStepsLinesWithTheMessage) {
  EXPECT_EQ(SolutionLines("5+3*4"), (std::vector<std::string>{"5+3*4", "5+12", "17"}));
  EXPECT_EQ(SolutionLines("7/2+1"),
            (std::vector<std::string>{"7/2+1", "Division geht nicht auf!", "Rest wird weggelassen!",
                                      "3+1", "4"}));
  EXPECT_EQ(SolutionLines("1/0"), (std::vector<std::string>{"1/0", "Fehler: Division durch Null"}));
}

TEST(Sheet, TasksAreThoseOfTheGeneratorWithTheSameSeed) {
  for (int level = 1; level <= 3; ++level) {
    // In the step's signs the generator's own tasks; in the school's, the same written so.
    const TSheet sheet = MakeSheet(
        {.Level = level, .Count = 12, .Seed = 99, .Title = "", .Key = true, .SchoolSigns = false});
    const TSheet school = MakeSheet({.Level = level, .Count = 12, .Seed = 99, .Title = ""});
    TTaskGenerator generator(99);
    ASSERT_EQ(sheet.Tasks.size(), 12u);
    ASSERT_EQ(school.Tasks.size(), 12u);
    for (size_t i = 0; i < sheet.Tasks.size(); ++i) {
      EXPECT_EQ(sheet.Tasks[i], generator.Next(level));
      EXPECT_EQ(sheet.Solutions[i], SolutionLines(sheet.Tasks[i]));
      EXPECT_EQ(school.Tasks[i], SchoolText(sheet.Tasks[i]));
      ASSERT_EQ(school.Solutions[i].size(), sheet.Solutions[i].size());
      for (size_t k = 0; k < sheet.Solutions[i].size(); ++k)
        EXPECT_EQ(school.Solutions[i][k], SchoolText(sheet.Solutions[i][k]));
    }
    EXPECT_EQ(sheet.Options.Title, "Termvereinfachung – Stufe " + std::to_string(level));
  }
}

// Read back by the school notation (the check's and the term field's reading), a task in
// school signs is the task itself, bars and all.
TEST(Sheet, SchoolTextReadsBackAsTheTask) {
  EXPECT_EQ(SchoolText("-(3*ABS(-4/2))+ABS(ABS(-1)-5)"), "-(3\u00B7|-4:2|)+||-1|-5|");
  for (int level = 1; level <= 3; ++level) {
    TTaskGenerator generator(static_cast<uint64_t>(level) * 31);
    for (int i = 0; i < 2000; ++i) {
      const std::string task = generator.Next(level);
      TSchoolReading reading;
      ReadSchoolNotation(SchoolText(task), TBlankRule::Keep, false, reading);
      ASSERT_EQ(reading.Text, task);
    }
  }
}

TEST(Sheet, TextSheetNamesTheSheetAndReadsBackAsItsTasks) {
  const TSheet sheet = MakeSheet({.Level = 2, .Count = 3, .Seed = 7, .Title = "Klasse 4b"});
  const std::string text = SheetText(sheet);
  EXPECT_EQ(text, "# Kalvora-Arbeitsblatt: Klasse 4b\n# Stufe: 2\n# Nummer: 7\n# Blatt: 2-3-7\n" +
                      sheet.Tasks[0] + "\n" + sheet.Tasks[1] + "\n" + sheet.Tasks[2] + "\n");
  EXPECT_EQ(SheetTasks(FileLines(text)), sheet.Tasks);
  EXPECT_EQ(SheetFileCode(FileLines(text)), "2-3-7");
  EXPECT_EQ(SheetText(MakeSheet({.Level = 2, .Count = 3, .Seed = 7, .Title = "Klasse 4b"})), text);
  EXPECT_NE(SheetText(MakeSheet({.Level = 2, .Count = 3, .Seed = 8, .Title = "Klasse 4b"})), text);
}

}  // namespace
}  // namespace kalvora

namespace kalvora {
namespace {

TEST(SheetCode, WrittenAndReadBack) {
  const TSheetCode code{2, 12, 4711};
  EXPECT_EQ(SheetCodeText(code), "2-12-4711");
  EXPECT_EQ(ReadSheetCode("2-12-4711"), code);
  EXPECT_EQ(ReadSheetCode(" 2-12-4711\t"), code);
  EXPECT_EQ(ReadSheetCode("3-1000-18446744073709551615"),
            (TSheetCode{3, 1000, 18446744073709551615u}));
  for (const char* bad :
       {"", "2-12", "2-12-", "-2-12-4711", "2--12-4711", "2-12-47 11", "4-12-1", "0-12-1", "2-0-1",
        "2-1001-1", "2-12-18446744073709551616", "2-12-4711x", "2-+12-4711", "2·12·4711"}) {
    EXPECT_FALSE(ReadSheetCode(bad)) << bad;
  }
}

}  // namespace
}  // namespace kalvora

namespace kalvora {
namespace {

// The code alone gives the sheet's tasks, as the sheet writes them, in either notation.
TEST(SheetCode, GivesTheTasksOfTheSheet) {
  for (const TSheetCode code :
       {TSheetCode{1, 5, 0}, TSheetCode{2, 12, 4711}, TSheetCode{3, 7, 999'999}}) {
    SCOPED_TRACE(SheetCodeText(code));
    const TSheetOptions options{
        .Level = code.Level, .Count = code.Count, .Seed = code.Number, .Title = ""};
    EXPECT_EQ(SheetCodeOf(options), code);
    EXPECT_EQ(SheetTasksOf(code), MakeSheet(options).Tasks);
    TSheetOptions ascii = options;
    ascii.SchoolSigns = false;
    EXPECT_EQ(SheetTasksOf(code, false), MakeSheet(ascii).Tasks);
  }
}

TEST(SheetCode, TheBlattLineIsFoundWhereverCommentsAre) {
  EXPECT_EQ(SheetCodeLine({2, 12, 4711}), "# Blatt: 2-12-4711");
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"# Blatt: 2-12-4711", "2-12-4711"},
      {"  #Blatt:2-12-4711  ", "2-12-4711"},
      {"# Blatt: kein Code", "kein Code"},  // a line that names the sheet, but no code
      {"# Blatt:", ""},
      {"# Kalvora: Anna, 4b", std::nullopt},
      {"Blatt: 2-12-4711", std::nullopt},  // no comment
      {"# blatt: 2-12-4711", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, code] : cases)
    EXPECT_EQ(SheetCodeInLine(line), code) << line;
  // The first «# Blatt:» line counts; one that holds no code names no sheet.
  EXPECT_EQ(SheetFileCode({"# Kalvora: Anna", "1+2", "# Blatt:  1-2-3 ", "# Blatt: 2-2-2"}),
            "1-2-3");
  EXPECT_EQ(SheetFileCode({"# Blatt: 4-2-3", "# Blatt: 2-2-2"}), "");
  EXPECT_EQ(SheetFileCode({"1+2"}), "");
}

// What «Arbeitsblatt…» gives the display, by a typed code or from a file, with its code and,
// when there are no tasks, the pupil's message.
TEST(GivenSheet, ByCodeOrFileWithTheCodeOrWhyNot) {
  const TSheetCode code{2, 3, 4711};
  const TGivenSheet typed = SheetOfCode("  2-3-4711 ");
  EXPECT_EQ(typed.Tasks, SheetTasksOf(code));
  EXPECT_EQ(typed.Code, "2-3-4711");
  for (const char* bad : {"2-3", "4-3-1", "2-0-1", "zwei", " 2-3-x "}) {
    const TGivenSheet none = SheetOfCode(bad);
    EXPECT_TRUE(none.Tasks.empty()) << bad;
    EXPECT_EQ(none.Message, "„" + std::string(TrimBlanks(bad)) +
                                "“ ist kein Code eines Arbeitsblatts. Ein Code sieht so aus: "
                                "2-12-4711 (Stufe, Anzahl der Aufgaben, Nummer).");
  }
  // The teacher's text sheet: its tasks in school signs and the code of its last line.
  const TSheet sheet = MakeSheet({.Level = 2, .Count = 3, .Seed = 4711, .Title = "4b"});
  const TGivenSheet file = SheetOfFile(SheetText(sheet));
  EXPECT_EQ(file.Tasks, typed.Tasks);
  EXPECT_EQ(file.Code, "2-3-4711");
  // A saved work's sheet line counts, blank lines, comments and headings are no tasks.
  const TGivenSheet saved =
      SheetOfFile("# Kalvora: Anna, 1.2.2026\n# Blatt: 1-2-3\n\nAufgabe 1:\n 5+3·4 \n# x\n");
  EXPECT_EQ(saved.Tasks, std::vector<std::string>{"5+3·4"});
  EXPECT_EQ(saved.Code, "1-2-3");
  const TGivenSheet empty = SheetOfFile("# Kalvora-Arbeitsblatt: leer\n\n");
  EXPECT_TRUE(empty.Tasks.empty());
  EXPECT_EQ(empty.Message, "In dieser Datei stehen keine Aufgaben.");
}

}  // namespace
}  // namespace kalvora
