// kalvora-term grade: a class's saved work against the tasks of a sheet, as CSV or JSON, or
// as a workbook or a printable class overview.
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "app/term_input.h"
#include "app/term_output.h"
#include "check/text_lines.h"
#include "print/class_xlsx.h"
#include "print/module_loader.h"
#include "print/sheet_pdf.h"
#include "teacher/class_report.h"
#include "teacher/grade.h"

namespace kalvora {

namespace {

struct TGradeArgs {
  std::string Sheet;  // "" when each file names its own
  std::vector<std::string> Files;
  std::string Format = "csv";
  bool Json = false;  // --json, the same as --format json
  std::string Output;
  std::string Title;
  bool Summary = false;  // gone: named only to say where its tables went
};

int Fail(const std::string& text) {
  std::cerr << "kalvora-term: " << text << '\n';
  return kExitUsage;
}

// A file handed in that is no text at all: a PDF, an archive, a program; or text in UTF-16,
// which is told how to save it.
int Refused(const std::string& path, TNotText why) {
  std::cerr << "kalvora-term: refused " << path << ": " << NotTextReason(why)
            << (why == TNotText::Utf16 ? "; save it as UTF-8\n" : ", not a text file\n");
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
    TLineReader reader(file.Source(), {.StopAtNoText = true});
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

int WriteWorkbook(const TClassReport& report, const TGradeArgs& args) {
  std::string reason;
  const auto write =
      LoadModuleEntry<TClassXlsxModuleEntry>(KALVORA_XLSX_MODULE, kClassXlsxModuleEntry, reason);
  if (!write) return Fail("cannot load the workbook writer: " + reason);
  std::string xlsx, error;
  const std::string title = args.Title.empty() ? "Klassenübersicht" : AsUtf8(args.Title);
  if (!write(report.Tables(), title, xlsx, error)) return Fail(error);
  return WriteOutputFile(args.Output, xlsx);
}

#ifdef KALVORA_SHEET_MODULE
// Today as a date is printed in German: «16.12.2026».
std::string Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

int WriteOverview(const TClassReport& report, const TGradeArgs& args) {
  std::string reason;
  const auto write =
      LoadModuleEntry<TSheetPdfModuleEntry>(KALVORA_SHEET_MODULE, kSheetPdfModuleEntry, reason);
  if (!write) return Fail("cannot load the PDF writer: " + reason);
  const std::string title = AsUtf8(args.Title), date = Today();
  const auto layout = [&](const TSheetTextWidth& width) {
    return std::vector<TSheetDocument>{ClassOverviewLayout(report, title, date, width)};
  };
  std::vector<std::string> pdfs;
  std::string error;
  if (!write(layout, pdfs, error)) return Fail(error);
  return WriteOutputFile(args.Output, pdfs.front());
}
#else
int WriteOverview(const TClassReport&, const TGradeArgs&) {
  return Fail(
      "grade --format pdf is not available in this build (built without Qt); "
      "--format xlsx writes the same tables");
}
#endif

// What is wrong with the command line before any file is read; "" when nothing is.
std::string ArgsFault(const TGradeArgs& args) {
  if (args.Summary) return "--summary is gone: its tables are in --format xlsx and --format pdf";
  const bool document = args.Format == "xlsx" || args.Format == "pdf";
  if (document && args.Output.empty())
    return "grade --format " + args.Format + " needs --output FILE";
  if (args.Title.find_first_of("\r\n") != std::string::npos)
    return "--title: the title must be one line";
  if (args.Output.empty()) return {};
  for (const std::string& file : args.Files) {
    if (SameFile(file, args.Output)) return "--output names a pupil's file: " + file;
  }
  if (!args.Sheet.empty() && SameFile(args.Sheet, args.Output))
    return "--output names the sheet of --tasks: " + args.Sheet;
  return {};
}

int RunGrade(TGradeArgs args) {
  if (args.Json) args.Format = "json";
  if (const std::string fault = ArgsFault(args); !fault.empty()) return Fail(fault);
  const std::unique_ptr<TGrader> grader = MakeGrader(args.Sheet);
  if (!grader) return kExitUsage;

  const bool csv = args.Format == "csv", json = args.Format == "json";
  // To standard output as the files are graded, or to --output whole at the end.
  std::string text;
  const auto put = [&](const std::string& piece) {
    if (args.Output.empty()) {
      std::cout << piece;
    } else {
      text += piece;
    }
  };
  int status = kExitOk;
  std::string error;
  TClassReport report(args.Format == "xlsx");
  if (csv) put(std::string(kGradeCsvHeader) + '\n');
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
    if (!pupil.OtherSheet.empty()) {
      std::cerr << "kalvora-term: " << pupil.File << " names sheet \"" << pupil.OtherSheet
                << "\", graded against --tasks " << args.Sheet << "\n";
    }
    if (json) {
      put(PupilJson(pupil).dump() + '\n');
    } else if (csv) {
      for (const TGradeRow& row : pupil.Rows)
        put(CsvRow(pupil.Pupil, pupil.Sheet, row));
    } else {
      report.Add(pupil);
    }
  }
  int written = kExitOk;
  if (args.Format == "xlsx") {
    written = WriteWorkbook(report, args);
  } else if (args.Format == "pdf") {
    written = WriteOverview(report, args);
  } else if (!args.Output.empty()) {
    written = WriteOutputFile(args.Output, text);
  }
  std::cout.flush();
  return std::max(status, written);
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
  grade
      ->add_option("--format", args->Format,
                   "csv (the default), json (one object per pupil), xlsx (a workbook: Schüler, "
                   "Aufgaben, Fehler, Einzeln) or pdf (the printable Klassenübersicht)")
      ->check(CLI::IsMember({"csv", "json", "xlsx", "pdf"}));
  grade->add_flag("--json", args->Json, "The same as --format json");
  grade->add_option("--output", args->Output,
                    "The file to write, whole or not at all (needed for xlsx and pdf; without "
                    "it csv and json go to standard output)");
  grade->add_option("--title", args->Title,
                    "The class's name, on the Klassenübersicht and as the workbook's title");
  // Gone; named only so that a script that still gives it is told where its tables went.
  grade->add_flag("--summary", args->Summary)->group("");
  grade->add_option("FILE", args->Files, "A pupil's saved work: blocks and marks as for check -")
      ->required();
  return {grade, [args] { return RunGrade(*args); }};
}

}  // namespace kalvora
