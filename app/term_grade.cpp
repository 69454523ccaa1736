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
  std::string Sheet;  // "" when each file names its own
  std::vector<std::string> Files;
  bool Summary = false;
  bool Json = false;
};

int Unreadable(const std::string& path, const std::string& error) {
  std::cerr << "kalvora-term: cannot read " << path << ": " << error << '\n';
  return kExitUsage;
}

// A file handed in that is no text at all: a PDF, an archive, a program.
int Refused(const std::string& path, TNotText why) {
  std::cerr << "kalvora-term: refused " << path << ": " << NotTextReason(why)
            << ", not a text file\n";
  return kExitUsage;
}

// A file graded without --tasks that names no sheet: its blocks are all not-on-sheet.
void NoSheetNamed(const TPupilGrade& pupil) {
  if (pupil.Found == TSheetFound::None) {
    std::cerr << "kalvora-term: " << pupil.File
              << " names no sheet (no line \"# Blatt: CODE\"): its blocks are not-on-sheet\n";
  } else if (pupil.Found == TSheetFound::NoCode) {
    std::cerr << "kalvora-term: " << pupil.File << ": \"# Blatt: " << pupil.BadCode
              << "\" is no sheet code: its blocks are not-on-sheet\n";
  }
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
                     {"help", row.Help},
                     {"wrong_line", row.WrongLine ? Json(row.WrongLine) : Json(nullptr)},
                     {"wrong_text", row.WrongText},
                     {"reason", row.Reason},
                     {"detail", row.Detail}});
  }
  return {{"pupil", pupil.Pupil},
          {"sheet", pupil.Sheet.empty() ? Json(nullptr) : Json(pupil.Sheet)},
          {"file", AsUtf8(pupil.File)},
          {"counts", counts},
          {"tasks", tasks}};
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

// The grader of the sheet --tasks names, or of each file's own; nullptr when the sheet cannot
// be read or is no text (named on standard error).
std::unique_ptr<TGrader> MakeGrader(const std::string& path) {
  if (path.empty()) return std::make_unique<TGrader>();
  TInputFile sheet(path);
  if (!sheet.IsOpen()) {
    Unreadable(path, sheet.Error());
    return nullptr;
  }
  std::vector<std::string> lines;
  try {
    TNotText notText = TNotText::Text;
    lines = ReadTextLines(sheet, &notText);
    if (notText != TNotText::Text) {
      Refused(path, notText);
      return nullptr;
    }
  } catch (const TReadError& e) {
    Unreadable(path, e.what());
    return nullptr;
  }
  auto grader = std::make_unique<TGrader>(SheetTasks(lines), SheetFileCode(lines));
  if (grader->TaskCount() == 0)
    std::cerr << "kalvora-term: " << path << " holds no task: every block is not-on-sheet\n";
  return grader;
}

int RunGrade(const TGradeArgs& args) {
  const std::unique_ptr<TGrader> grader = MakeGrader(args.Sheet);
  if (!grader) return kExitUsage;

  int status = kExitOk;
  std::string error;
  // Only the counts are kept for the summary: the rows go out pupil by pupil.
  std::vector<TPupilGrade> pupils;
  if (!args.Json) std::cout << kGradeCsvHeader << '\n';
  for (const std::string& file : args.Files) {
    TPupilGrade pupil;
    if (!GradeFile(*grader, file, pupil, error)) {
      status = Unreadable(file, error);
      continue;
    }
    if (pupil.NotText != TNotText::Text) {
      status = Refused(file, pupil.NotText);
      continue;
    }
    NoSheetNamed(pupil);
    if (args.Json) {
      std::cout << PupilJson(pupil).dump() << '\n';
    } else {
      for (const TGradeRow& row : pupil.Rows)
        std::cout << CsvRow(pupil.Pupil, pupil.Sheet, row);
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
      "grade", "Grade a class's saved work, each file against its sheet: CSV per pupil and task");
  grade->footer(
      "Prints pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail with\n"
      "status right, wrong, unfinished, missing, not-on-sheet or shown (finished by the\n"
      "program's lines only), help the block's lines marked Rechenschritt or Tipp. Without\n"
      "--tasks each file is graded against the sheet of its line \"# Blatt: CODE\" (a file\n"
      "without one is named on standard error, its blocks not-on-sheet). Lines beginning with #\n"
      "are comments; a first comment \"# Kalvora: Name, ...\" names the pupil, else the file\n"
      "name does. Exit status 2 when a file cannot be read or is no text (a PDF, an archive, a\n"
      "program: refused, the others are still graded).");
  grade->add_option("--tasks", args->Sheet,
                    "The sheet for every file: the text sheet, or one task per line (without: "
                    "each file's own)");
  grade->add_flag("--summary", args->Summary,
                  "Then the counts per pupil and the mistakes of the class");
  grade->add_flag("--json", args->Json, "One JSON object per pupil instead of CSV");
  grade->add_option("FILE", args->Files, "A pupil's saved work: blocks and marks as for check -")
      ->required();
  return {grade, [args] { return RunGrade(*args); }};
}

}  // namespace kalvora
