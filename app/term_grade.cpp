// kalvora-term grade: a class's saved work against the tasks of a sheet, as CSV or JSON.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "app/term_input.h"
#include "check/text_lines.h"
#include "teacher/grade.h"

namespace kalvora {

namespace {

struct TGradeArgs {
  std::string Sheet;
  std::vector<std::string> Files;
  bool Summary = false;
  bool Json = false;
};

int Unreadable(const std::string& path, const std::string& error) {
  std::cerr << "kalvora-term: cannot read " << path << ": " << error << '\n';
  return kExitUsage;
}

Json PupilJson(const TPupilGrade& pupil) {
  Json counts = Json::object();
  for (size_t s = 0; s < kGradeStatuses; ++s)
    counts[StatusName(static_cast<TGradeStatus>(s))] = pupil.Counts[s];
  Json tasks = Json::array();
  for (const TGradeRow& row : pupil.Rows) {
    tasks.push_back({{"number", row.Number ? Json(row.Number) : Json(nullptr)},
                     {"task", row.Task},
                     {"status", StatusName(row.Status)},
                     {"wrong_line", row.WrongLine ? Json(row.WrongLine) : Json(nullptr)},
                     {"wrong_text", row.WrongText},
                     {"reason", row.Reason},
                     {"detail", row.Detail}});
  }
  return {
      {"pupil", pupil.Pupil}, {"file", AsUtf8(pupil.File)}, {"counts", counts}, {"tasks", tasks}};
}

Json ClassJson(const std::vector<TPupilGrade>& pupils) {
  std::array<size_t, kGradeStatuses> totals{};
  std::map<std::string, size_t> mistakes;
  for (const TPupilGrade& pupil : pupils) {
    for (size_t s = 0; s < kGradeStatuses; ++s)
      totals[s] += pupil.Counts[s];
    for (const auto& [reason, count] : pupil.Mistakes)
      mistakes[reason] += count;
  }
  Json counts = Json::object();
  for (size_t s = 0; s < kGradeStatuses; ++s)
    counts[StatusName(static_cast<TGradeStatus>(s))] = totals[s];
  return {{"class", {{"pupils", pupils.size()}, {"counts", counts}, {"mistakes", mistakes}}}};
}

// A pupil's file graded as it is read; false with the system's reason in error.
bool GradeFile(TGrader& grader, const std::string& path, TPupilGrade& pupil, std::string& error) {
  TInputFile file(path);
  if (!file.IsOpen()) {
    error = file.Error();
    return false;
  }
  try {
    // Whether a file is UTF-8 as a whole is known only once it is read: a regular file is
    // read twice, a pipe's lines are taken each as it is.
    const bool latin1 = !KnownUtf8(file);
    TLineReader reader(file.Source());
    pupil = grader.Grade(reader, path, latin1);
    return true;
  } catch (const TReadError& e) {
    error = e.what();
    return false;
  }
}

int RunGrade(const TGradeArgs& args) {
  std::string error;
  TInputFile sheet(args.Sheet);
  if (!sheet.IsOpen()) return Unreadable(args.Sheet, sheet.Error());
  std::vector<std::string> sheetLines;
  try {
    sheetLines = ReadTextLines(sheet);
  } catch (const TReadError& e) {
    return Unreadable(args.Sheet, e.what());
  }
  TGrader grader(SheetTasks(sheetLines));
  if (grader.TaskCount() == 0)
    std::cerr << "kalvora-term: " << args.Sheet << " holds no task: every block is not-on-sheet\n";

  int status = kExitOk;
  // Only the counts are kept for the summary: the rows go out pupil by pupil.
  std::vector<TPupilGrade> pupils;
  if (!args.Json) std::cout << kGradeCsvHeader << '\n';
  for (const std::string& file : args.Files) {
    TPupilGrade pupil;
    if (!GradeFile(grader, file, pupil, error)) {
      status = Unreadable(file, error);
      continue;
    }
    if (args.Json) {
      std::cout << PupilJson(pupil).dump() << '\n';
    } else {
      for (const TGradeRow& row : pupil.Rows)
        std::cout << CsvRow(pupil.Pupil, row);
    }
    pupil.Rows.clear();
    pupil.Rows.shrink_to_fit();
    pupils.push_back(std::move(pupil));
  }
  if (args.Summary) {
    if (args.Json) {
      std::cout << ClassJson(pupils).dump() << '\n';
    } else {
      std::cout << SummaryCsv(pupils);
    }
  }
  std::cout.flush();
  return status;
}

}  // namespace

TTermCommand AddGradeCommand(CLI::App& app) {
  auto args = std::make_shared<TGradeArgs>();
  CLI::App* grade = app.add_subcommand(
      "grade", "Grade a class's saved work against a sheet: CSV per pupil and task");
  grade->footer(
      "Prints pupil,number,task,status,wrong_line,wrong_text,reason,detail with status right,\n"
      "wrong, unfinished, missing or not-on-sheet. Lines beginning with # are comments; a first\n"
      "comment \"# Kalvora: Name, ...\" names the pupil, else the file name does. Exit status 2\n"
      "when a file cannot be read (the others are still graded).");
  grade->add_option("--tasks", args->Sheet, "The sheet: the text sheet, or one task per line")
      ->required();
  grade->add_flag("--summary", args->Summary,
                  "Then the counts per pupil and the mistakes of the class");
  grade->add_flag("--json", args->Json, "One JSON object per pupil instead of CSV");
  grade->add_option("FILE", args->Files, "A pupil's saved work: blocks as for check")->required();
  return {grade, [args] { return RunGrade(*args); }};
}

}  // namespace kalvora
