// kalvora-term sheet: a worksheet with its key, as a PDF or as text.
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "app/term_input.h"
#include "app/term_output.h"
#include "check/text_lines.h"
#include "practice/level.h"
#include "print/module_loader.h"
#include "print/sheet_pdf.h"
#include "teacher/sheet.h"

namespace kalvora {

namespace {

// Turns the options of the sheet command into one worksheet and writes it as a PDF or as text,
// with the key inside or in its own PDF. The parser fills a shared argument record, which the
// command's callback hands on when it runs. The run first refuses combinations that the parser
// lets through, then settles level, count and number from the code or the single options. One
// sheet is made from these, and every PDF is rendered in memory before the first file is written.
// The sheet goes out before the key, and the first failure ends the run with its status.
struct TSheetArgs {
  int Level = kFirstLevel;
  int Count = 20;
  uint64_t Seed = 0;
  // Tells a number that was given from the default: 0 is a valid --seed, so Seed alone cannot say
  // it.
  CLI::Option* SeedOption = nullptr;
  std::string Code;  // "" when the sheet is given by level, count and number
  std::string Title;
  bool NoKey = false;
  std::string KeyFile;
  std::string Format = "pdf";
  std::string Notation = "school";
  std::string Output;
};

// Returns the status along with the message, so that a check can refuse and leave in one
// statement.
int Fail(const std::string& text) {
  std::cerr << "kalvora-term: " << text << '\n';
  return kExitUsage;
}

// The PDFs of the sheet (when pdf) and of its key alone (when key), in that order.
#ifdef KALVORA_SHEET_MODULE
int MakePdfs(const TSheet& sheet, bool pdf, bool key, std::vector<std::string>& pdfs) {
  std::string reason;
  const auto write =
      LoadModuleEntry<TSheetPdfModuleEntry>(KALVORA_SHEET_MODULE, kSheetPdfModuleEntry, reason);
  if (!write) return Fail("cannot load the PDF writer: " + reason);
  // The layout needs the width of text, which is known only inside the module, so it goes in as a
  // callback instead of finished documents.
  const auto layout = [&](const TSheetTextWidth& width) {
    std::vector<TSheetDocument> documents;
    // RunSheet relies on this order: it takes the sheet from the front and the key from the back.
    // With --format text and --key the key is the only document, and the back still finds it.
    if (pdf) documents.push_back(SheetLayout(sheet, width));
    if (key) documents.push_back(KeyLayout(sheet, width));
    return documents;
  };
  std::string error;
  if (!write(layout, pdfs, error)) return Fail(error);
  return kExitOk;
}
#else
// Same signature as the other MakePdfs, so RunSheet needs no #ifdef. Text without --key never
// calls it and works in this build too.
int MakePdfs(const TSheet&, bool, bool, std::vector<std::string>&) {
  return Fail(
      "sheet --format pdf and --key are not available in this build (built without Qt); "
      "--format text writes the sheet as text");
}
#endif

// At most six digits, so that the sheet's code stays short enough to type.
uint64_t RandomSheetNumber() {
  std::random_device device;
  return std::uniform_int_distribution<uint64_t>(1, 999'999)(device);
}

// An empty string means the value is accepted, any other text is the error shown. RunSheet
// dereferences ReadSheetCode's result on the strength of this check.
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
  const bool pdf = args.Format == "pdf";
  const bool key = !args.KeyFile.empty();
  if (pdf && args.Output.empty()) return Fail("sheet --format pdf needs --output FILE");
  if (key && args.NoKey) return Fail("--key FILE and --no-key: give one of them");
  // The key is written last and would replace the sheet just written.
  if (key && !args.Output.empty() && SameFile(args.KeyFile, args.Output))
    return Fail("--key and --output name the same file: " + args.KeyFile);
  TSheetOptions options;
  if (!args.Code.empty()) {
    // Checked when the command line was read.
    const TSheetCode code = *ReadSheetCode(args.Code);
    // 2-12-4711 gives level 2, 12 tasks and number 4711.
    options.Level = code.Level;
    options.Count = code.Count;
    options.Seed = code.Number;
  } else {
    options.Level = args.Level;
    options.Count = args.Count;
    options.Seed = args.SeedOption->count() ? args.Seed : RandomSheetNumber();
  }
  options.Title = AsUtf8(args.Title);
  // With its own file the key leaves the sheet's PDF: that one is for the pupils.
  options.Key = !args.NoKey && !key;
  options.SchoolSigns = args.Notation == "school";
  // Made once for both outputs, so the key solves the very tasks on the sheet even when the number
  // was drawn at random.
  const TSheet sheet = MakeSheet(options);

  std::vector<std::string> pdfs;
  if (pdf || key) {
    if (const int status = MakePdfs(sheet, pdf, key, pdfs); status != kExitOk) return status;
  }
  int status = kExitOk;
  if (pdf) {
    status = WriteOutputFile(args.Output, pdfs.front());
  } else if (args.Output.empty()) {
    // A failed write leaves status at kExitOk here; the stream's buffer keeps the error for
    // FinishOutput.
    std::cout << SheetText(sheet) << std::flush;
  } else {
    status = WriteOutputFile(args.Output, SheetText(sheet));
  }
  // No key is written for a sheet that failed. If the key fails instead, the sheet already written
  // stays.
  if (status != kExitOk || !key) return status;
  return WriteOutputFile(args.KeyFile, pdfs.back());
}

}  // namespace

TTermCommand AddSheetCommand(CLI::App& app) {
  // The options write into these fields during parsing, after this function has returned; the
  // callback's copy of the pointer keeps them alive until the run.
  auto args = std::make_shared<TSheetArgs>();
  CLI::App* sheet = app.add_subcommand(
      "sheet", "Make a worksheet with its key (A4 PDF), or its tasks as text for grade");
  sheet->footer(
      "The PDF: title, fields for Name, Klasse and Datum, the tasks numbered, in two columns\n"
      "where they fit, each with the same ruled lines, the sheet's code (level-count-number)\n"
      "at the top of every page, and on a new page \"Lösungen\": each task and its steps.\n"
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
  // The exclusions count only options that were given, so the defaults of level 1 and 20 tasks do
  // not clash with --code.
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
  sheet->add_option("--key", args->KeyFile,
                    "Write the solutions as a PDF of their own, headed \"Lösungen\", to this "
                    "file; the sheet then has none");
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
