// A class's grades as the tables a teacher reads, free of Qt: one row per pupil, one per task
// of a sheet, one per kind of mistake, and the single rows of `grade`, with German column
// names and German words for statuses and reasons. kalvora-term writes them as a workbook
// (print/class_xlsx, a module) or lays out the three summaries as the printable
// «Klassenübersicht» (ClassOverviewLayout, drawn by the sheet's PDF writer).
//
//   TClassReport report;
//   for (...) report.Add(grader.Grade(...));   // before the pupil's rows are dropped
//   const std::vector<TReportTable> tables = report.Tables();
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "teacher/grade.h"
#include "teacher/sheet_layout.h"

namespace kalvora {

// The German word a teacher reads for a status: «richtig», «falsch», «nicht fertig», «fehlt»,
// «nicht auf dem Blatt», «vorgerechnet».
const char* StatusWord(TGradeStatus status);
// The German words for a reason as `grade` names it («value» → «falsch gerechnet»); the
// name itself when it is none of the check's.
std::string ReasonWord(std::string_view reason);
// A wrong row's mistake in words: the reason and, where one was broken, the rule
// («falsche Reihenfolge: Punkt vor Strich»).
std::string MistakeWords(const TGradeRow& row);

// A cell: a text, or a count (a number in the workbook).
struct TReportCell {
  std::string Text;
  bool Number = false;

  static TReportCell Count(size_t n) { return {std::to_string(n), true}; }
};

struct TReportTable {
  std::string Name;  // «Schüler», «Aufgaben», «Fehler», «Einzeln»: the workbook's sheet
  std::vector<std::string> Columns;
  std::vector<std::vector<TReportCell>> Rows;
  // The rows left out, when there were more than a workbook's sheet holds.
  size_t LeftOut = 0;
};

// The rows a sheet of a workbook holds below its header, less one for a note of the rows
// left out.
inline constexpr size_t kMostReportRows = 1'048'574;

class TClassReport {
 public:
  // single: the single rows are kept for Single(); the summaries need them not.
  explicit TClassReport(bool single = true) : KeepSingle(single) {}

  // A pupil's grade, with its rows. A file refused as no text adds nothing.
  void Add(const TPupilGrade& pupil);

  // «Schüler», «Aufgaben», «Fehler», then «Einzeln» when single is true (and the rows were
  // kept).
  std::vector<TReportTable> Tables(bool single = true) const;

  TReportTable Pupils() const;
  TReportTable Tasks() const;
  TReportTable Mistakes() const;
  TReportTable Single() const;

 private:
  struct TPupilLine {
    std::string Pupil, Sheet;
    std::array<size_t, kGradeStatuses> Counts{};
    size_t RightWithHelp = 0;  // right rows with lines of the program's help
    std::string FirstMistake;  // «3. 2+20: falsch gerechnet (4·5)»
  };
  struct TTaskLine {
    std::string Task;
    std::array<size_t, kGradeStatuses> Counts{};
    size_t RightWithHelp = 0;
    std::map<std::string, size_t> Mistakes;  // by MistakeWords
  };
  static void AddTaskRow(TReportTable& table, const std::string& sheet, size_t number,
                         const TTaskLine& task);
  struct TMistakeLine {
    size_t Rows = 0;
    size_t Pupils = 0;
  };
  std::vector<TPupilLine> PupilLines;
  // By sheet, then by number less one: the tasks of a sheet in their order.
  std::map<std::string, std::vector<TTaskLine>> TaskLines;
  std::map<std::pair<std::string, std::string>, TMistakeLine> MistakeLines;  // reason, rule
  bool KeepSingle = true;
  std::vector<std::vector<TReportCell>> SingleRows;
  size_t SingleLeftOut = 0;
};

// The printable class overview, A4: «Klassenübersicht», the class's name (title, may be
// empty) and the date (date, as printed), then the tables «Schüler», «Aufgaben» and «Fehler»,
// their header again on every page they continue on, «Seite 1 von 2» at the foot. A cell too
// wide for its column is cut with «…».
TSheetDocument ClassOverviewLayout(const TClassReport& report, const std::string& title,
                                   const std::string& date, const TSheetTextWidth& width);

}  // namespace kalvora
