// The class's tables from its grades, and the class overview's pages.
#include "teacher/class_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kalvora {
namespace {

// Fills a TClassReport with grades made by hand and checks its tables cell by cell, then lays out
// a large class and checks the pages. Row and Pupil build the grades without running the grader,
// and Texts reduces a table row to strings for comparison. The fixture is set up anew for each
// test, so a pupil added in one test does not show in another. The layout test measures text with
// FakeWidth instead of a real font.
TGradeRow Row(size_t number, std::string task, TGradeStatus status, size_t help = 0,
              size_t wrongLine = 0, std::string reason = {}, std::string detail = {}) {
  TGradeRow row;
  row.Number = number;
  row.Task = std::move(task);
  row.Status = status;
  row.Help = help;
  row.WrongLine = wrongLine;
  row.WrongText = wrongLine ? "falsch" : "";
  row.Reason = std::move(reason);
  row.Detail = std::move(detail);
  return row;
}

// Fills Counts along with Rows, as the tables show both counts and single rows. The tally of
// reasons is not filled, so mistakes expected in the tables have to come from the rows' Reason and
// Detail.
TPupilGrade Pupil(std::string name, std::string sheet, std::vector<TGradeRow> rows) {
  TPupilGrade pupil;
  pupil.Pupil = std::move(name);
  pupil.Sheet = std::move(sheet);
  for (TGradeRow& row : rows) {
    ++pupil.Counts[static_cast<size_t>(row.Status)];
    pupil.Rows.push_back(std::move(row));
  }
  return pupil;
}

// Drops the Number flag of the cells, which is why the tests check that flag separately.
std::vector<std::string> Texts(const std::vector<TReportCell>& cells) {
  std::vector<std::string> texts;
  for (const TReportCell& cell : cells)
    texts.push_back(cell.Text);
  return texts;
}

using Texts_ = std::vector<std::string>;
using S = TGradeStatus;

// Two pupils with sheet A, one with sheet B: the same number on two sheets is two tasks.
class ClassReport : public ::testing::Test {
 protected:
  void SetUp() override {
    Report.Add(Pupil("Anna", "1-2-7",
                     {Row(1, "2+3·4", S::Right, 0), Row(2, "9-4:2", S::Right, 2),
                      Row(0, "1+1", S::NotOnSheet)}));
    Report.Add(Pupil("Ben", "1-2-7",
                     {Row(1, "2+3·4", S::Wrong, 0, 2, "order", "Punkt vor Strich"),
                      Row(2, "9-4:2", S::Wrong, 1, 3, "value", "4:2")}));
    Report.Add(Pupil("Cem", "2-1-9", {Row(1, "(5-8)·2", S::Wrong, 0, 2, "sign", "5-8")}));
    TPupilGrade refused = Pupil("Dora", "1-2-7", {});
    // Set after Pupil built the grade, since the helper has no parameter for it.
    refused.NotText = TNotText::Pdf;
    Report.Add(refused);
  }
  TClassReport Report;
};

TEST_F(ClassReport, PupilsRightWithHelpApartAndTheirFirstMistake) {
  const TReportTable table = Report.Pupils();
  EXPECT_EQ(table.Name, "Schüler");
  ASSERT_EQ(table.Rows.size(), 3u);  // the refused file adds nothing
  // After name and sheet come right, right with help, wrong, unfinished, missing, shown and not on
  // the sheet. Anna's second task was right with 2 helps, so it counts in the second of these and
  // not in the first.
  EXPECT_EQ(Texts(table.Rows[0]), (Texts_{"Anna", "1-2-7", "1", "1", "0", "0", "0", "0", "1", ""}));
  EXPECT_EQ(Texts(table.Rows[1]),
            (Texts_{"Ben", "1-2-7", "0", "0", "2", "0", "0", "0", "0",
                    "Aufgabe 1, Zeile 2: falsche Reihenfolge: Punkt vor Strich"}));
  // The detail of a sign slip follows in brackets, while the rule of a wrong order follows a
  // colon.
  EXPECT_EQ(Texts(table.Rows[2]).back(), "Aufgabe 1, Zeile 2: Vorzeichen verdreht (5-8)");
  EXPECT_TRUE(table.Rows[0][2].Number);
  EXPECT_FALSE(table.Rows[0][0].Number);
}

TEST_F(ClassReport, TasksBySheetAndNumberWithTheirMostFrequentMistake) {
  const TReportTable table = Report.Tasks();
  ASSERT_EQ(table.Rows.size(), 3u);  // the task not on the sheet has no row
  EXPECT_EQ(Texts(table.Rows[0]), (Texts_{"1-2-7", "1", "2+3·4", "1", "0", "1", "0", "0", "0",
                                          "falsche Reihenfolge: Punkt vor Strich (1-mal)"}));
  // A wrong order is listed with its rule, but a wrong value without its detail «4:2».
  EXPECT_EQ(Texts(table.Rows[1]), (Texts_{"1-2-7", "2", "9-4:2", "0", "1", "1", "0", "0", "0",
                                          "falsch gerechnet (1-mal)"}));
  // Sorted by sheet before number: task 1 of 2-1-9 comes after task 2 of 1-2-7.
  EXPECT_EQ(Texts(table.Rows[2])[0], "2-1-9");
}

TEST_F(ClassReport, MistakesByReasonAndRuleMostFirst) {
  Report.Add(Pupil("Emil", "1-2-7",
                   {Row(1, "2+3·4", S::Wrong, 0, 2, "value", "3·4"),
                    Row(2, "9-4:2", S::Wrong, 0, 2, "value", "4:2")}));
  const TReportTable table = Report.Mistakes();
  ASSERT_EQ(table.Rows.size(), 3u);
  // Emil's two count as two mistakes of one pupil.
  EXPECT_EQ(Texts(table.Rows[0]), (Texts_{"falsch gerechnet", "", "3", "2"}));
  EXPECT_EQ(Texts(table.Rows[1]), (Texts_{"falsche Reihenfolge", "Punkt vor Strich", "1", "1"}));
  EXPECT_EQ(Texts(table.Rows[2]), (Texts_{"Vorzeichen verdreht", "", "1", "1"}));
}

TEST_F(ClassReport, SingleRowsInGermanWithEmptyCellsForNone) {
  const TReportTable table = Report.Single();
  // Three rows of Anna, two of Ben and one of Cem in the order added, so index 2 is Anna's «1+1»
  // and index 4 is Ben's second task.
  ASSERT_EQ(table.Rows.size(), 6u);
  EXPECT_EQ(Texts(table.Rows[2]),
            (Texts_{"Anna", "1-2-7", "", "1+1", "nicht auf dem Blatt", "0", "", "", "", ""}));
  EXPECT_EQ(Texts(table.Rows[4]), (Texts_{"Ben", "1-2-7", "2", "9-4:2", "falsch", "1", "3",
                                          "falsch", "falsch gerechnet", "4:2"}));
  // A task not on the sheet has number 0, shown as an empty cell, and an empty cell must not be
  // marked as a number.
  EXPECT_FALSE(table.Rows[2][2].Number);
  EXPECT_TRUE(table.Rows[4][2].Number);
  EXPECT_EQ(Report.Tables().size(), 4u);
  EXPECT_EQ(Report.Tables(false).size(), 3u);
}

TEST(ClassReportWords, EveryStatusAndReasonHasGermanWords) {
  for (size_t s = 0; s < kGradeStatuses; ++s) {
    const auto status = static_cast<TGradeStatus>(s);
    EXPECT_NE(std::string(StatusWord(status)), StatusName(status));
  }
  // ReasonWord hands back a reason it does not know unchanged, so a result equal to its input
  // means that the German words are missing.
  for (const char* reason : {"not-a-term", "unchanged", "value", "fault", "after-end", "order",
                             "changed", "too-long", "sign", "ahead"})
    EXPECT_NE(ReasonWord(reason), reason);
  EXPECT_EQ(ReasonWord("something-new"), "something-new");
}

// Every character 2 mm wide: the layout's arithmetic without a font.
double FakeWidth(TSheetFont, std::string_view text) {
  // Counts every byte that is not a UTF-8 continuation byte, so «3·4» with its 4 bytes is 3
  // characters and 6 mm wide.
  size_t characters = 0;
  for (const char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 2.0 * static_cast<double>(characters);
}

TEST(ClassOverview, TablesBreakAcrossPagesWithTheirHeadAgainAndStayInsideThePage) {
  TClassReport report;
  // At 2 mm a character this is 1200 mm of text. Only the first pupil gets it, so the count of cut
  // cells below has one known source.
  const std::string longMistake(600, 'x');
  for (int i = 0; i < 60; ++i) {
    report.Add(Pupil("Kind " + std::to_string(i), "1-2-7",
                     {Row(1, "2+3·4", S::Wrong, 0, 2, "value", i == 0 ? longMistake : "3·4")}));
  }
  const TSheetTextWidth width = FakeWidth;
  const TSheetDocument document = ClassOverviewLayout(report, "Klasse 6b", "16.12.2026", width);
  EXPECT_TRUE(document.Landscape);
  EXPECT_EQ(document.Title, "Klassenübersicht – Klasse 6b");
  ASSERT_GE(document.Pages.size(), 2u);

  const std::string pages = std::to_string(document.Pages.size());
  size_t continued = 0, cut = 0;
  for (size_t p = 0; p < document.Pages.size(); ++p) {
    bool footer = false;
    for (const TSheetItem& item : document.Pages[p].Items) {
      // The small tolerance allows for rounding in the sums of floating-point positions and
      // widths.
      EXPECT_GE(item.X, -1e-9);
      EXPECT_LE(item.X + item.Width, kLandscapeAreaWidthMm + 1e-9) << item.Text;
      EXPECT_LE(item.Y + item.Height, kLandscapeAreaHeightMm + 1e-9) << item.Text;
      // The ellipsis is three bytes in UTF-8, hence the last three bytes are compared. The size
      // check comes first because a shorter text would make the start of substr wrap around and
      // throw.
      if (item.Role == TSheetRole::Cell && item.Text.size() > 3 &&
          item.Text.substr(item.Text.size() - 3) == "…")
        ++cut;
      if (item.Text == "Seite " + std::to_string(p + 1) + " von " + pages) footer = true;
      if (item.Text == "Schüler (Fortsetzung)") {
        ++continued;
        // The names of the columns follow the table's name on the new page.
        bool head = false;
        // Searches the whole page, so it proves that the column heads are repeated there but not
        // where they stand.
        for (const TSheetItem& other : document.Pages[p].Items)
          head = head || (other.Role == TSheetRole::ColumnHead && other.Text == "Schüler");
        EXPECT_TRUE(head);
      }
    }
    EXPECT_TRUE(footer) << "page " << p + 1;
  }
  EXPECT_GE(continued, 1u);
  EXPECT_EQ(cut, 1u);  // the long mistake, at its third row
}

}  // namespace
}  // namespace kalvora
