// The key's lines and the pages of a sheet and its key, measured by a stand-in for the PDF
// writer's fonts: every character as wide as DejaVu Sans Mono's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/compiler.h"
#include "engine/machine.h"
#include "practice/tasks.h"
#include "teacher/sheet.h"

namespace kalvora {
namespace {

size_t Characters(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

double MonoWidth(TSheetFont font, std::string_view text) {
  return static_cast<double>(Characters(text)) * 0.602 * SheetFontStyle(font).Points * 25.4 / 72;
}

int32_t ValueOf(const std::string& term) {
  TCompileResult compiled;
  Compile(term, "x", "y", compiled);
  EXPECT_EQ(compiled.ErrorKind, TCompileError::None) << term;
  return RunCode(std::span(compiled.CodeBuffer.data(), static_cast<size_t>(compiled.CodeLength)), 0,
                 0);
}

std::string WithoutBrackets(std::string text) {
  std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
  return text;
}

TEST(SheetKey, StartsWithTheTaskAndDropsOnlyTheStepsBracketsWhereTheTasksWriteNone) {
  struct TCase {
    std::string Line, Key;
  };
  const TCase cases[] = {
      {"(-165)", "-165"},  // a line that is only a negative number
      {"(-(91+(-196)))", "-(91+(-196))"},
      {"(-(-131))", "-(-131)"},  // after the minus the bracket stays
      {"(-(-(3+4)))", "-(-(3+4))"},
      {"(-78)/((-3)*(-2))", "-78/(-3*(-2))"},
      {"(-ABS(-3))", "-ABS(-3)"},
      {"ABS((-3)*2)", "ABS(-3*2)"},
      {"(-(35+(-97)))-19", "-(35+(-97))-19"},
      {"2*(-7)", "2*(-7)"},  // after an operator brackets stay
      {"82-(-169)", "82-(-169)"},
      {"278+(-183)", "278+(-183)"},
      {"(-16+(-62))/6", "(-16+(-62))/6"},  // a sum, not a lone operand
      {"(-3)+(4)", "-3+(4)"},
      {"-72", "-72"},
      {"((-3))", "(-3)"},
      {"(-", "(-"},  // brackets that do not close are left as they are
      {"Division geht nicht auf!", "Division geht nicht auf!"},
      {"Fehler: Division durch Null", "Fehler: Division durch Null"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(KeyLines("1+1", {"(1+1)", c.Line}), (std::vector<std::string>{"1+1", c.Key}))
        << c.Line;
  }
  EXPECT_EQ(KeyLines("-(100+65)", {}), (std::vector<std::string>{"-(100+65)"}));
}

// Over many tasks of every level: the key starts with the task as the sheet prints it, has a
// line for each of the step's, and each line differs from the step's only by brackets that
// leave its value as it was.
TEST(SheetKey, KeepsEveryStepAndItsValueInBothNotations) {
  bool droppedSome = false;
  for (int level = 1; level <= 3; ++level) {
    const TSheet ascii = MakeSheet(
        {.Level = level, .Count = 200, .Seed = 9, .Title = "", .Key = true, .SchoolSigns = false});
    const TSheet school = MakeSheet({.Level = level, .Count = 200, .Seed = 9, .Title = ""});
    for (size_t i = 0; i < ascii.Tasks.size(); ++i) {
      const std::vector<std::string>& key = ascii.Key[i];
      const std::vector<std::string>& steps = ascii.Solutions[i];
      ASSERT_EQ(key.size(), steps.size()) << ascii.Tasks[i];
      EXPECT_EQ(key.front(), ascii.Tasks[i]);
      EXPECT_EQ(school.Key[i].front(), school.Tasks[i]);
      for (size_t k = 1; k < key.size(); ++k) {
        EXPECT_EQ(WithoutBrackets(key[k]), WithoutBrackets(steps[k]));
        EXPECT_EQ(ValueOf(key[k]), ValueOf(steps[k])) << key[k] << " for " << steps[k];
        EXPECT_FALSE(std::regex_match(key[k], std::regex(R"(\(-\d+\))"))) << key[k];
        EXPECT_EQ(school.Key[i][k], SchoolText(key[k]));
        droppedSome = droppedSome || key[k] != steps[k];
      }
    }
  }
  EXPECT_TRUE(droppedSome);
}

std::vector<const TSheetItem*> ItemsOf(const TSheetPage& page, TSheetRole role) {
  std::vector<const TSheetItem*> items;
  for (const TSheetItem& item : page.Items) {
    if (item.Role == role) items.push_back(&item);
  }
  return items;
}

std::vector<const TSheetItem*> ItemsOf(const TSheetDocument& document, TSheetRole role) {
  std::vector<const TSheetItem*> items;
  for (const TSheetPage& page : document.Pages) {
    for (const TSheetItem* item : ItemsOf(page, role))
      items.push_back(item);
  }
  return items;
}

// What every page of a document must be: the code at its top right and «Seite p von n» at its
// foot, every item inside the area, no two items on top of each other, no text wider than
// its box.
void ExpectSoundPages(const TSheetDocument& document, const std::string& code) {
  constexpr double kSlack = 1e-6;
  for (size_t p = 0; p < document.Pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const TSheetPage& page = document.Pages[p];
    const std::vector<const TSheetItem*> codes = ItemsOf(page, TSheetRole::Code);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0]->Text, code);
    EXPECT_NEAR(codes[0]->X + codes[0]->Width, kSheetAreaWidthMm, kSlack);
    EXPECT_EQ(codes[0]->Y, 0);
    const std::vector<const TSheetItem*> footers = ItemsOf(page, TSheetRole::Footer);
    ASSERT_EQ(footers.size(), 1u);
    EXPECT_EQ(footers[0]->Text,
              "Seite " + std::to_string(p + 1) + " von " + std::to_string(document.Pages.size()));
    for (const TSheetItem& item : page.Items) {
      EXPECT_GE(item.X, -kSlack);
      EXPECT_GE(item.Y, -kSlack);
      EXPECT_LE(item.X + item.Width, kSheetAreaWidthMm + kSlack) << item.Text;
      EXPECT_LE(item.Y + item.Height, kSheetAreaHeightMm + kSlack) << item.Text;
      if (!item.Text.empty()) {
        EXPECT_LE(MonoWidth(item.Font, item.Text), item.Width + kSlack);
      }
    }
    for (size_t a = 0; a < page.Items.size(); ++a) {
      for (size_t b = a + 1; b < page.Items.size(); ++b) {
        const TSheetItem &u = page.Items[a], &v = page.Items[b];
        const bool apart = u.X + u.Width <= v.X + kSlack || v.X + v.Width <= u.X + kSlack ||
                           u.Y + u.Height <= v.Y + kSlack || v.Y + v.Height <= u.Y + kSlack;
        EXPECT_TRUE(apart) << "«" << u.Text << "» and «" << v.Text << "»";
      }
    }
  }
}

TEST(SheetLayout, TwentyTasksOfLevelOneInTwoColumnsOnTwoPages) {
  TSheetOptions options{.Level = 1, .Count = 20, .Seed = 101, .Title = "", .Key = false};
  const TSheet sheet = MakeSheet(options);
  const TSheetDocument document = SheetLayout(sheet, MonoWidth);
  EXPECT_EQ(document.Title, "Termvereinfachung – Stufe 1");
  EXPECT_EQ(document.Pages.size(), 2u);
  ExpectSoundPages(document, "1-20-101");

  const TSheetPage& first = document.Pages[0];
  ASSERT_EQ(ItemsOf(first, TSheetRole::Title).size(), 1u);
  EXPECT_EQ(ItemsOf(first, TSheetRole::Title)[0]->Text, "Termvereinfachung – Stufe 1");
  std::vector<std::string> fields;
  for (const TSheetItem* field : ItemsOf(first, TSheetRole::Field))
    fields.push_back(field->Text);
  EXPECT_EQ(fields, (std::vector<std::string>{"Name:", "Klasse:", "Datum:"}));
  EXPECT_EQ(ItemsOf(first, TSheetRole::FieldRule).size(), 3u);
  EXPECT_TRUE(ItemsOf(document.Pages[1], TSheetRole::Title).empty());
  EXPECT_TRUE(ItemsOf(document, TSheetRole::KeyLine).empty());

  // Row by row, two tasks side by side: the odd ones at the left, each with its number.
  const std::vector<const TSheetItem*> tasks = ItemsOf(document, TSheetRole::Task);
  const std::vector<const TSheetItem*> labels = ItemsOf(document, TSheetRole::TaskLabel);
  ASSERT_EQ(tasks.size(), 20u);
  ASSERT_EQ(labels.size(), 20u);
  for (size_t i = 0; i < tasks.size(); ++i) {
    EXPECT_EQ(tasks[i]->Task, static_cast<int>(i));
    EXPECT_EQ(tasks[i]->Text, sheet.Tasks[i]);
    EXPECT_EQ(labels[i]->Text, std::to_string(i + 1) + ".");
    EXPECT_EQ(labels[i]->Y, tasks[i]->Y);
    EXPECT_LT(labels[i]->X, tasks[i]->X);
    EXPECT_LT(tasks[i]->Width, kSheetAreaWidthMm / 2);
    if (i % 2 == 1) {
      EXPECT_EQ(tasks[i]->Y, tasks[i - 1]->Y);
      EXPECT_GT(tasks[i]->X, kSheetAreaWidthMm / 2);
    } else {
      EXPECT_EQ(tasks[i]->X, tasks[0]->X);
    }
  }
}

// The room under a task tells nothing of its steps: the same ruled lines, as many as the most
// steps of the level, in the same place below every task, as wide as the task's column.
TEST(SheetLayout, EveryTaskOfALevelGetsTheSameRoom) {
  EXPECT_EQ(SheetRoomLines(1), 4);
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_EQ(SheetRoomLines(level), LevelBounds(level).MaxOperations);
    const TSheet sheet = MakeSheet({.Level = level, .Count = 40, .Seed = 5, .Title = ""});
    size_t mostSteps = 0;
    for (const std::vector<std::string>& solution : sheet.Solutions)
      mostSteps = std::max(mostSteps, solution.size() - 1);
    EXPECT_GE(static_cast<size_t>(SheetRoomLines(level)), mostSteps);

    const TSheetDocument document = SheetLayout(sheet, MonoWidth);
    ExpectSoundPages(document, SheetCodeText({level, 40, 5}));
    std::map<int, std::vector<const TSheetItem*>> rooms;
    for (const TSheetItem* room : ItemsOf(document, TSheetRole::Room))
      rooms[room->Task].push_back(room);
    std::set<std::vector<double>> shapes;  // each rule's offset from the task's row
    for (const TSheetPage& page : document.Pages) {
      for (const TSheetItem* task : ItemsOf(page, TSheetRole::Task)) {
        const std::vector<const TSheetItem*>& lines = rooms[task->Task];
        ASSERT_EQ(lines.size(), static_cast<size_t>(SheetRoomLines(level)));
        std::vector<double> shape;
        for (const TSheetItem* line : lines) {
          EXPECT_EQ(line->X, task->X);
          shape.push_back(std::round((line->Y - task->Y) * 1000) / 1000);
          EXPECT_EQ(line->Width, task->Width);  // wider only under a task across the page
          EXPECT_TRUE(std::any_of(page.Items.begin(), page.Items.end(),
                                  [&](const TSheetItem& item) { return &item == line; }))
              << "a task's room on another page";
        }
        shapes.insert(shape);
      }
    }
    EXPECT_EQ(shapes.size(), 1u);
  }
}

TEST(SheetLayout, AtLeastTenTasksOfLevelsOneAndTwoOnEveryPage) {
  for (int level = 1; level <= 2; ++level) {
    for (const uint64_t seed : {1u, 2u, 3u}) {
      const TSheet sheet =
          MakeSheet({.Level = level, .Count = 95, .Seed = seed, .Title = "", .Key = false});
      const TSheetDocument document = SheetLayout(sheet, MonoWidth);
      ASSERT_GT(document.Pages.size(), 1u);
      for (size_t p = 0; p + 1 < document.Pages.size(); ++p)
        EXPECT_GE(ItemsOf(document.Pages[p], TSheetRole::Task).size(), 10u)
            << "level " << level << " page " << p + 1;
    }
  }
}

// A task too wide for a column has a row of its own, across the page; the others stay in
// columns and in order.
TEST(SheetLayout, ATaskTooWideForAColumnGoesAcrossThePage) {
  TSheet sheet = MakeSheet({.Level = 3, .Count = 5, .Seed = 1, .Title = "", .Key = false});
  const std::string wide = "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22";
  sheet.Tasks[1] = wide;
  const TSheetDocument document = SheetLayout(sheet, MonoWidth);
  ExpectSoundPages(document, "3-5-1");
  const std::vector<const TSheetItem*> tasks = ItemsOf(document, TSheetRole::Task);
  ASSERT_EQ(tasks.size(), 5u);
  EXPECT_EQ(tasks[1]->Text, wide);
  EXPECT_GT(tasks[1]->Width, kSheetAreaWidthMm / 2);
  for (const size_t i : {0u, 2u, 3u, 4u})
    EXPECT_LT(tasks[i]->Width, kSheetAreaWidthMm / 2) << i;
  EXPECT_LT(tasks[0]->Y, tasks[1]->Y);  // the first alone in its row, in the left column
  EXPECT_LT(tasks[1]->Y, tasks[2]->Y);
  EXPECT_EQ(tasks[2]->Y, tasks[3]->Y);
  EXPECT_LT(tasks[2]->X, tasks[3]->X);
  EXPECT_EQ(tasks[4]->X, tasks[0]->X);  // and the last alone again
}

TEST(SheetLayout, AThousandTasksOnAsManyPagesAsTheyNeed) {
  const TSheet sheet = MakeSheet({.Level = 3, .Count = 1000, .Seed = 5, .Title = ""});
  const TSheetDocument document = SheetLayout(sheet, MonoWidth);
  ExpectSoundPages(document, "3-1000-5");
  std::vector<int> tasks, keys;
  for (const TSheetItem* label : ItemsOf(document, TSheetRole::TaskLabel))
    tasks.push_back(std::stoi(label->Text));
  for (const TSheetItem* label : ItemsOf(document, TSheetRole::KeyLabel))
    keys.push_back(std::stoi(label->Text));
  ASSERT_EQ(tasks.size(), 1000u);
  ASSERT_EQ(keys.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(tasks[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(keys[static_cast<size_t>(i)], i + 1);
  }
}

// The key's lines of each task in order: the ones of a page's left column before those of
// its right one are not what is wanted, so the cells are gathered by their task.
std::map<int, std::vector<std::string>> KeyCells(const TSheetDocument& document) {
  std::map<int, std::vector<std::string>> cells;
  for (const TSheetItem* line : ItemsOf(document, TSheetRole::KeyLine))
    cells[line->Task].push_back(line->Text);
  return cells;
}

TEST(SheetLayout, TheKeyAloneAndAfterTheTasks) {
  const TSheet sheet = MakeSheet({.Level = 3, .Count = 30, .Seed = 8, .Title = "Klasse 4b"});
  std::map<int, std::vector<std::string>> expected;
  for (size_t i = 0; i < sheet.Key.size(); ++i)
    expected[static_cast<int>(i)] = sheet.Key[i];

  const TSheetDocument key = KeyLayout(sheet, MonoWidth);
  EXPECT_EQ(key.Title, "Lösungen – Klasse 4b");
  ExpectSoundPages(key, "3-30-8");
  ASSERT_EQ(ItemsOf(key, TSheetRole::Heading).size(), 1u);
  EXPECT_EQ(ItemsOf(key, TSheetRole::Heading)[0]->Text, "Lösungen");
  EXPECT_EQ(ItemsOf(key.Pages[0], TSheetRole::Heading).size(), 1u);
  EXPECT_EQ(ItemsOf(key.Pages[0], TSheetRole::Title)[0]->Text, "Klasse 4b");
  EXPECT_TRUE(ItemsOf(key, TSheetRole::Task).empty());
  EXPECT_TRUE(ItemsOf(key, TSheetRole::Room).empty());
  EXPECT_EQ(KeyCells(key), expected);
  const std::vector<const TSheetItem*> labels = ItemsOf(key, TSheetRole::KeyLabel);
  ASSERT_EQ(labels.size(), 30u);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i]->Text, std::to_string(i + 1) + ".");
    // Beside its first line, two tasks to a row.
    const TSheetItem* first = nullptr;
    for (const TSheetItem* line : ItemsOf(key, TSheetRole::KeyLine)) {
      if (line->Task == static_cast<int>(i)) {
        first = line;
        break;
      }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Y, labels[i]->Y);
    if (i % 2 == 1) {
      EXPECT_EQ(labels[i]->Y, labels[i - 1]->Y);
    }
  }

  // With the tasks: the key's pages follow theirs, headed the same.
  const TSheetDocument both = SheetLayout(sheet, MonoWidth);
  TSheetOptions options = sheet.Options;
  options.Key = false;
  const TSheetDocument tasks = SheetLayout(MakeSheet(options), MonoWidth);
  ASSERT_EQ(both.Pages.size(), tasks.Pages.size() + key.Pages.size());
  ExpectSoundPages(both, "3-30-8");
  EXPECT_EQ(KeyCells(both), expected);
  for (size_t p = 0; p < both.Pages.size(); ++p) {
    const bool keyPage = p >= tasks.Pages.size();
    EXPECT_EQ(ItemsOf(both.Pages[p], TSheetRole::Task).empty(), keyPage) << p;
    EXPECT_EQ(ItemsOf(both.Pages[p], TSheetRole::KeyLine).empty(), !keyPage) << p;
    EXPECT_EQ(ItemsOf(both.Pages[p], TSheetRole::Heading).size(),
              p == tasks.Pages.size() ? 1u : 0u);
  }
}

// A key line longer than its column wraps within it, its pieces under each other.
TEST(SheetLayout, AKeyLineTooLongForItsColumnWraps) {
  TSheet sheet = MakeSheet({.Level = 1, .Count = 2, .Seed = 3, .Title = ""});
  std::string longLine;
  for (int i = 1; i <= 40; ++i)
    longLine += std::to_string(i) + "+";
  longLine += "0";
  sheet.Key[0].push_back(longLine);
  const TSheetDocument key = KeyLayout(sheet, MonoWidth);
  ExpectSoundPages(key, "1-2-3");
  const std::vector<std::string> lines = KeyCells(key).at(0);
  ASSERT_GT(lines.size(), sheet.Key[0].size());
  std::string joined;
  const size_t pieces = lines.size() - (sheet.Key[0].size() - 1);
  for (size_t k = sheet.Key[0].size() - 1; k < lines.size(); ++k)
    joined += lines[k];
  EXPECT_GT(pieces, 1u);
  EXPECT_EQ(joined, longLine);
}

// A title longer than the room beside the code wraps, on as many pages as it needs, and the
// first task follows it.
TEST(SheetLayout, ALongTitleWrapsBesideTheCode) {
  std::string title;
  for (int i = 0; i < 3000; ++i)
    title += "Wort" + std::to_string(i) + " ";
  const TSheet sheet = MakeSheet({.Level = 1, .Count = 2, .Seed = 2, .Title = title, .Key = false});
  const TSheetDocument document = SheetLayout(sheet, MonoWidth);
  ExpectSoundPages(document, "1-2-2");
  EXPECT_GT(document.Pages.size(), 2u);
  std::string joined;
  for (const TSheetItem* row : ItemsOf(document, TSheetRole::Title))
    joined += row->Text + " ";
  EXPECT_EQ(joined, title);
  EXPECT_EQ(ItemsOf(document, TSheetRole::Task).size(), 2u);
}

TEST(SheetLayout, WrapTextBreaksAfterBlanksAndNeverInsideACharacter) {
  const auto chars = [](std::string_view text) { return static_cast<double>(Characters(text)); };
  struct TCase {
    std::string Text;
    double Width;
    std::vector<std::string> Rows;
  };
  const TCase cases[] = {
      {"", 5, {""}},
      {"abc", 5, {"abc"}},
      {"ab cd ef", 5, {"ab cd", "ef"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},  // no blank: anywhere
      {"ab   cd", 2, {"ab", "cd"}},           // blanks at a break go
      {"1·2·3·4", 3, {"1·2", "·3·", "4"}},    // «·» is one character
      {"x", 0.5, {"x"}},                      // one character always fits
      {"Lösungen für alle", 8, {"Lösungen", "für alle"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WrapText(c.Text, c.Width, chars), c.Rows) << c.Text;
}

}  // namespace
}  // namespace kalvora
