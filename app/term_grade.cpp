// kalvora-term grade: a class's saved work against the tasks of a sheet, as CSV or JSON.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "teacher/grade.h"
#include "check/text_lines.h"

namespace kalvora {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 2;

struct TGradeArgs {
  std::string Sheet;
  std::vector<std::string> Files;
  bool Summary = false;
  bool Json = false;
};

// Every byte of the file at path; false with the system's reason in error.
bool ReadFile(const std::string& path, std::string& data, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  data.clear();
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_size > 0) data.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    data.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

int Unreadable(const std::string& path, const std::string& error) {
  std::cerr << "kalvora-term: cannot read " << path << ": " << error << '\n';
  return kExitUnreadable;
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

int RunGrade(const TGradeArgs& args) {
  std::string data, error;
  if (!ReadFile(args.Sheet, data, error)) return Unreadable(args.Sheet, error);
  TGrader grader(SheetTasks(FileLines(data)));
  if (grader.TaskCount() == 0)
    std::cerr << "kalvora-term: " << args.Sheet << " holds no task: every block is not-on-sheet\n";

  int status = kExitOk;
  // Only the counts are kept for the summary: the rows go out pupil by pupil.
  std::vector<TPupilGrade> pupils;
  if (!args.Json) std::cout << kGradeCsvHeader << '\n';
  for (const std::string& file : args.Files) {
    if (!ReadFile(file, data, error)) {
      status = Unreadable(file, error);
      continue;
    }
    TPupilGrade pupil = grader.Grade(data, file);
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
