// kalvora-term sheet: a worksheet with its key, as a PDF or as text.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "app/term_commands.h"
#include "check/text_lines.h"
#include "practice/level.h"
#include "practice/safe_write.h"
#include "print/module_loader.h"
#include "print/sheet_pdf.h"
#include "teacher/sheet.h"

namespace kalvora {

namespace {

struct TSheetArgs {
  int Level = kFirstLevel;
  int Count = 20;
  uint64_t Seed = 0;
  CLI::Option* SeedOption = nullptr;
  std::string Code;  // "" when the sheet is given by level, count and number
  std::string Title;
  bool NoKey = false;
  std::string Format = "pdf";
  std::string Notation = "school";
  std::string Output;
};

int Fail(const std::string& text) {
  std::cerr << "kalvora-term: " << text << '\n';
  return kExitUsage;
}

// The file whole, or the old one left as it was.
int WriteOutput(const std::string& path, const std::string& bytes) {
  TWriteOptions options;
  options.FollowLink = true;
  if (const int error = WriteWholeFile(path, bytes, options); error != 0)
    return Fail("cannot write " + path + ": " + std::strerror(error));
  return kExitOk;
}

#ifdef KALVORA_SHEET_MODULE
int WritePdf(const TSheet& sheet, const std::string& path) {
  std::string reason;
  const auto write =
      LoadModuleEntry<TSheetPdfModuleEntry>(KALVORA_SHEET_MODULE, kSheetPdfModuleEntry, reason);
  if (!write) return Fail("cannot load the PDF writer: " + reason);
  std::string error;
  std::string pdf;
  if (!write(SheetLayout(sheet), pdf, error)) return Fail(path + ": " + error);
  return WriteOutput(path, pdf);
}
#else
int WritePdf(const TSheet&, const std::string&) {
  return Fail(
      "sheet --format pdf is not available in this build (built without Qt); "
      "--format text writes the sheet as text");
}
#endif

// At most six digits, so that the sheet's code stays short enough to type.
uint64_t RandomSheetNumber() {
  std::random_device device;
  return std::uniform_int_distribution<uint64_t>(1, 999'999)(device);
}

CLI::Validator CodeValidator() {
  return CLI::Validator(
      [](std::string& text) {
        return ReadSheetCode(text) ? std::string()
                                   : "Value " + text +
                                         " is no sheet code: LEVEL-COUNT-NUMBER, such as "
                                         "2-12-4711 (level 1 to 3, 1 to 1000 tasks)";
      },
      "", "LEVEL-COUNT-NUMBER");
}

int RunSheet(const TSheetArgs& args) {
  if (args.Title.find_first_of("\r\n") != std::string::npos)
    return Fail("--title: the title must be one line");
  if (args.Format == "pdf" && args.Output.empty())
    return Fail("sheet --format pdf needs --output FILE");
  TSheetOptions options;
  if (!args.Code.empty()) {
    // Checked when the command line was read.
    const TSheetCode code = *ReadSheetCode(args.Code);
    options.Level = code.Level;
    options.Count = code.Count;
    options.Seed = code.Number;
  } else {
    options.Level = args.Level;
    options.Count = args.Count;
    options.Seed = args.SeedOption->count() ? args.Seed : RandomSheetNumber();
  }
  options.Title = AsUtf8(args.Title);
  options.Key = !args.NoKey;
  options.SchoolSigns = args.Notation == "school";
  const TSheet sheet = MakeSheet(options);
  if (args.Format == "pdf") return WritePdf(sheet, args.Output);

  const std::string text = SheetText(sheet);
  if (args.Output.empty()) {
    std::cout << text << std::flush;
    return kExitOk;
  }
  return WriteOutput(args.Output, text);
}

}  // namespace

TTermCommand AddSheetCommand(CLI::App& app) {
  auto args = std::make_shared<TSheetArgs>();
  CLI::App* sheet = app.add_subcommand(
      "sheet", "Make a worksheet with its key (A4 PDF), or its tasks as text for grade");
  sheet->footer(
      "The PDF: title, fields for Name, Klasse and Datum, the sheet's number, the tasks\n"
      "numbered with ruled lines, and on a new page \"Lösungen\" with each task's steps.\n"
      "The text: comment lines (# Kalvora-Arbeitsblatt, # Stufe, # Nummer, # Blatt: the code),\n"
      "one task a line.");
  CLI::Option* level = sheet->add_option("--level", args->Level, "Level 1, 2 or 3")
                           ->check(CLI::Range(kFirstLevel, kLastLevel))
                           ->capture_default_str();
  CLI::Option* count = sheet->add_option("--count", args->Count, "Number of tasks")
                           ->check(CLI::Range(1, kMaxSheetTasks))
                           ->capture_default_str();
  args->SeedOption = sheet
                         ->add_option("--seed", args->Seed,
                                      "The sheet's number: the same number gives the same "
                                      "sheet (random, at most six digits, without)")
                         ->check(SeedValidator());
  sheet
      ->add_option("--code", args->Code,
                   "The sheet's code LEVEL-COUNT-NUMBER, as the sheet prints it: the same "
                   "sheet as --level, --count and --seed give")
      ->check(CodeValidator())
      ->excludes(level)
      ->excludes(count)
      ->excludes(args->SeedOption);
  sheet->add_option("--title", args->Title, "The title (default \"Termvereinfachung – Stufe N\")");
  sheet->add_flag("--no-key", args->NoKey, "Leave out the solutions");
  sheet->add_option("--format", args->Format, "pdf or text")
      ->check(CLI::IsMember({"pdf", "text"}))
      ->capture_default_str();
  sheet
      ->add_option("--notation", args->Notation,
                   "school: tasks and solutions with ·, : and |…|; ascii: with *, / "
                   "and ABS, as before")
      ->check(CLI::IsMember({"school", "ascii"}))
      ->capture_default_str();
  sheet->add_option("--output", args->Output,
                    "The file to write (needed for pdf; text goes to standard output without)");
  return {sheet, [args] { return RunSheet(*args); }};
}

}  // namespace kalvora
