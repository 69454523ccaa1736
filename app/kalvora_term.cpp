// kalvora-term: the command-line front of the Term engine and the calculation step.
// Its JSON output is a contract that outside scripts rely on.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "app/term_input.h"
#include "app/term_record.h"
#include "engine/term_engine.h"
#include "check/check.h"
#include "teacher/grade.h"
#include "practice/hint.h"
#include "teacher/sheet.h"
#include "practice/tasks.h"
#include "check/text_lines.h"
#include "step/calc_step.h"
#include "step/plain_window.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace kalvora;

constexpr int kExitOk = 0;
constexpr int kExitTermError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 2;

int Unreadable(const std::string& name, const std::string& reason) {
  std::cout.flush();
  std::cerr << "kalvora-term: cannot read " << name << ": " << reason << '\n';
  return kExitUnreadable;
}

// A JSON string carries the bytes of a text: valid UTF-8 as it is, anything else byte for
// byte as the code points U+0000 to U+00FF.
Json Text(const std::string& text) {
  return Json(AsUtf8(text));
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0xF]);
  }
  return hex;
}

// Calls handle for the one term given, or for every line of standard input when it is "-".
// Returns the worst exit status of the terms.
template <typename Handler>
int ForEachTerm(const std::string& term, Handler handle) {
  if (term != "-") return handle(term);
  int status = kExitOk;
  std::string line;
  while (std::getline(std::cin, line))
    status = std::max(status, handle(line));
  return status;
}

int CompileTerm(const std::string& term, const std::string& var1, const std::string& var2,
                int capacity) {
  TCompileResult compiled;
  compiled.CodeBuffer.assign(static_cast<size_t>(capacity), 0);
  Compile(term, var1, var2, compiled, capacity);
  Json entries = Json::array();
  for (const TListingEntry& entry : compiled.Listing.Entries)
    entries.push_back(entry.Text);
  const std::vector<uint8_t>& code = compiled.CodeBuffer;
  const Json out = {
      {"kind", static_cast<int32_t>(compiled.ErrorKind)},
      {"error_pos", compiled.ErrorPos},
      {"code_length", compiled.CodeLength},
      {"code", Hex(code, std::min(static_cast<size_t>(compiled.CodeLength), code.size()))},
      {"listing", entries},
  };
  std::cout << out.dump() << '\n';
  return compiled.ErrorKind == TCompileError::None ? kExitOk : kExitTermError;
}

int RunTerm(const std::string& term, int32_t x, int32_t y) {
  TEngineVars vars;
  Compile(term, "x", "y", vars);
  Json out;
  int status = kExitOk;
  if (vars.ErrorKind != TCompileError::None) {
    out = {{"kind", static_cast<int32_t>(vars.ErrorKind)}, {"error_pos", vars.ErrorPos}};
    status = kExitTermError;
  } else {
    try {
      out = {{"value", RunCode(vars.CodeBuffer, x, y)}};
    } catch (const TEngineError& e) {
      out = {{"error", e.what()}};
      status = kExitTermError;
    }
  }
  std::cout << out.dump() << '\n';
  return status;
}

// For people, the lines of several terms are set apart by an empty line.
int StepTerm(const std::string& term, bool json, bool first) {
  Json clicks = Json::array();
  int count = 0;
  const bool done = ClickThrough(term, [&](const TClick& click) {
    const std::optional<std::string> message = click.Message();
    if (json) {
      Json lines = Json::array();
      for (const std::string& line : click.Lines)
        lines.push_back(Text(line));
      clicks.push_back({{"lines", lines},
                        {"eTerm", Text(click.Term)},
                        {"eWert", Text(click.Value)},
                        {"enabled", click.Enabled},
                        {"beeps", click.Beeps},
                        {"message", message ? Json(*message) : Json(nullptr)}});
    } else {
      if (count++ == 0 && !first) std::cout << '\n';
      for (const std::string& line : click.Lines)
        std::cout << line << '\n';
      // The message box's text stands with the lines, so that a solutions file says why a
      // task stopped; and on standard error as before.
      if (message) {
        std::cout << "Fehler: " << *message << '\n';
        std::cerr << "Fehler: " << *message << '\n';
      }
    }
  });
  if (json) std::cout << Json{{"term", Text(term)}, {"clicks", clicks}}.dump() << '\n';
  std::cout.flush();
  return done ? kExitOk : kExitTermError;
}

int PrintTasks(int level, int count, std::optional<uint64_t> seed) {
  TTaskGenerator generator(seed ? *seed : std::random_device{}());
  for (int i = 0; i < count; ++i)
    std::cout << generator.Next(level) << '\n';
  std::cout.flush();
  return kExitOk;
}

// The next line of the input, false at its end; throws TReadError.
using TNextLine = std::function<bool(TInputLine&)>;

// The lines given as arguments.
TNextLine ArgumentLines(const std::vector<std::string>& lines) {
  return [&lines, i = size_t{0}](TInputLine& line) mutable {
    if (i == lines.size()) return false;
    line.Text = lines[i++];
    line.Length = line.Text.size();
    return true;
  };
}

// Hands each block of lines (blank lines separate them) to begin, take for each of its lines
// and end, as the lines come; comment lines are skipped where they stand. An input that
// cannot be read further ends its last block there, and the error goes on to the caller.
void ForEachBlock(const TNextLine& next, bool comments, const std::function<void()>& begin,
                  const std::function<void(const TInputLine&)>& take,
                  const std::function<void()>& end) {
  TInputLine line;
  bool inBlock = false;
  try {
    while (next(line)) {
      if (comments && IsCommentLine(line.Text)) continue;
      if (IsBlankLine(line.Text)) {
        if (inBlock) end();
        inBlock = false;
        continue;
      }
      if (!inBlock) begin();
      inBlock = true;
      take(line);
    }
  } catch (const TReadError&) {
    if (inBlock) end();
    throw;
  }
  if (inBlock) end();
}

// One line's verdict: {"line": number, "kind": ..., and for a wrong line "reason", ...}.
Json VerdictJson(const TLineVerdict& v, size_t number) {
  Json line = {{"line", number}, {"kind", KindName(v.Kind)}};
  if (v.Kind == TLineKind::Wrong) {
    line["reason"] = ReasonName(v.Reason);
    line["message"] = Text(v.Message);
    if (v.Reason == TWrongReason::Value) {
      line["operation"] = Text(v.Operation);
      line["expected"] = v.Expected;
      line["given"] = v.Given;
    }
    if (v.Reason == TWrongReason::Order && !v.Rule.empty()) {
      line["operation"] = Text(v.Operation);
      line["rule"] = Text(v.Rule);
    }
    if (v.Reason == TWrongReason::Sign) line["operation"] = Text(v.Operation);
  }
  return line;
}

// Checks every block and prints one object per block, {"verdicts": [...], "finished": ...,
// "result": ...}, each verdict as soon as its line is judged: a block without end is
// answered as it goes, in bounded memory.
int CheckBlocks(const TNextLine& next, bool comments) {
  TStepChecker checker;
  int status = kExitOk;
  size_t number = 0;
  ForEachBlock(
      next, comments,
      [&] {
        checker.StartBlock("x", "y");
        number = 0;
        std::cout << "{\"verdicts\":[";
      },
      [&](const TInputLine& line) {
        const TLineVerdict& verdict = checker.NextLine(line.Text, line.Length);
        if (number > 0) std::cout << ',';
        std::cout << VerdictJson(verdict, ++number).dump();
      },
      [&] {
        const TBlockCheck check = checker.EndBlock();
        std::cout << "],\"finished\":" << Json(check.Finished).dump()
                  << ",\"result\":" << (check.Finished ? Json(check.Result) : Json(nullptr)).dump()
                  << "}\n";
        if (check.FirstWrong) status = kExitTermError;
      });
  std::cout.flush();
  return status;
}

// One block's hint: every field at every stage, only the message is the stage's.
Json HintJson(const THint& hint) {
  Json values = Json::array();
  for (const int32_t value : hint.Values)
    values.push_back(value);
  Json operations = Json::array();
  for (const std::string& operation : hint.Operations)
    operations.push_back(Text(operation));
  return {{"line", hint.HasTerm ? Json(hint.Line - hint.First + 1) : Json(nullptr)},
          {"term", hint.HasTerm ? Text(hint.Term) : Json(nullptr)},
          {"operations", operations},
          {"values", values},
          {"rule", hint.Rule.empty() ? Json(nullptr) : Text(hint.Rule)},
          {"next", hint.Next.empty() ? Json(nullptr) : Text(hint.Next)},
          {"finished", hint.Finished},
          {"message", Text(hint.Message)}};
}

// A hint for every block of lines, one object per block.
int HintBlocks(const TNextLine& next, bool comments, int stage) {
  TStepChecker checker;
  ForEachBlock(
      next, comments, [&] { checker.StartBlock("x", "y"); },
      [&](const TInputLine& line) { checker.NextLine(line.Text, line.Length); },
      [&] {
        const TBlockCheck check = checker.EndBlock();
        std::cout << HintJson(HintOf(checker, check, stage)).dump() << '\n';
      });
  std::cout.flush();
  return kExitOk;
}

// Runs blocks (CheckBlocks or HintBlocks) on the lines given, or with "-" on standard input's
// lines as they come (a byte-order mark and Windows line ends do not count, and comment lines
// are dropped before blocks are found); status 2 when standard input cannot be read.
int OnBlocks(const std::vector<std::string>& lines,
             const std::function<int(const TNextLine&, bool)>& blocks) {
  if (lines != std::vector<std::string>{"-"}) return blocks(ArgumentLines(lines), false);
  TInputFile input = TInputFile::StandardInput();
  try {
    TLineReader reader(input.Source(true));
    return blocks([&reader](TInputLine& line) { return reader.Next(line); }, true);
  } catch (const TReadError& e) {
    return Unreadable(input.Name(), e.what());
  }
}

// The help's list of the error kinds that compile and run report by number.
std::string ErrorKinds() {
  std::string text = "Error kinds (\"kind\" of compile and run):";
  for (int32_t k = 1; k <= 8; ++k) {
    text += "\n  " + std::to_string(k) + "  " + ErrorText(static_cast<TCompileError>(k));
  }
  return text;
}

}  // namespace

CLI::Validator kalvora::SeedValidator() {
  return CLI::Validator(
      [](std::string& text) {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        const bool whole = !text.empty() && text[0] != '-' && error == std::errc() && stop == end;
        return whole ? std::string()
                     : "Value " + text + " is no whole number from 0 to 18446744073709551615";
      },
      "", "digits");
}

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Named here, so that the usage line says kalvora-term and not the path it was started by.
  CLI::App app{
      "kalvora-term: the Kalvora term engine on the command line.\n"
      "TERM is one term, or \"-\" to read one term per line from standard input.\n"
      "A term or line that begins with \"-\" follows \"--\", as in: kalvora-term run -- -2*3\n"
      "Exit status: 0 all terms fine (check: no line wrong; hint: always), 1 a term had an\n"
      "error (check: a line is wrong), 2 bad arguments (sheet, grade: also a file that cannot\n"
      "be written or read; check -, hint -: standard input that cannot be read).\n" +
          ErrorKinds(),
      "kalvora-term"};
  app.set_version_flag("--version", "kalvora-term " KALVORA_VERSION);
  app.require_subcommand(1, 1);

  std::string term;
  std::string var1 = "x";
  std::string var2 = "y";
  int capacity = kCodeCapacity;
  int32_t x = 0;
  int32_t y = 0;
  bool json = false;

  CLI::App* compile = app.add_subcommand(
      "compile", "Compile TERM; print kind, error position, code length, code bytes and listing");
  compile->add_option("--var1", var1, "Name of variable 1")->capture_default_str();
  compile->add_option("--var2", var2, "Name of variable 2")->capture_default_str();
  compile->add_option("--capacity", capacity, "Size of the code area in bytes")
      ->check(CLI::Range(0, static_cast<int>(kCodeCapacity)))
      ->capture_default_str();
  compile->add_option("TERM", term, "The term, or - for standard input")->required();

  CLI::App* run =
      app.add_subcommand("run", "Compile TERM with the variables x and y and run its code");
  run->add_option("--x", x, "Value of x")->capture_default_str();
  run->add_option("--y", y, "Value of y")->capture_default_str();
  run->add_option("TERM", term, "The term, or - for standard input")->required();

  CLI::App* steps = app.add_subcommand("steps", "Click the step button on TERM until it is done");
  steps->add_flag("--json", json, "One JSON object per term with every click");
  steps->add_option("TERM", term, "The term, or - for standard input")->required();

  int level = kFirstLevel;
  int count = 1;
  uint64_t seed = 0;
  CLI::App* task = app.add_subcommand("task", "Print practice tasks, one per line");
  task->add_option("--level", level, "Level 1, 2 or 3")
      ->check(CLI::Range(kFirstLevel, kLastLevel))
      ->capture_default_str();
  task->add_option("--count", count, "Number of tasks")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  CLI::Option* seedOption =
      task->add_option("--seed", seed, "The same seed gives the same tasks (random without)")
          ->check(SeedValidator());

  std::vector<std::string> lines;
  CLI::App* check = app.add_subcommand(
      "check", "Check a learner's steps: one block of LINEs (task, then a step per line)");
  check
      ->add_option("LINE", lines,
                   "The block's lines, or - to read blocks separated by empty lines from "
                   "standard input (where lines beginning with # are comments)")
      ->required();

  const TTermCommand sheet = AddSheetCommand(app);
  const TTermCommand grade = AddGradeCommand(app);
  int stage = kFirstHintStage;
  std::vector<std::string> hintLines;
  CLI::App* hint = app.add_subcommand(
      "hint", "Help for the next step of a block of LINEs, from its last right line");
  hint->add_option("--stage", stage, "1 what comes next and why, 2 the values, 3 the next line")
      ->check(CLI::Range(kFirstHintStage, kLastHintStage))
      ->capture_default_str();
  hint->add_option("LINE", hintLines,
                   "The block's lines, or - to read blocks separated by empty lines from "
                   "standard input")
      ->required();

  bool csv = false;
  std::string dataFolder;
  CLI::App* record = app.add_subcommand("record", "Print the practice record of the window");
  record->add_flag("--csv", csv, "CSV with a header line instead of JSON lines");
  record->add_option("--data", dataFolder,
                     "The data folder (default: KALVORA_DATA_DIR, else ~/.local/share/Kalvora)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string text = e.what();
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    std::cerr << "kalvora-term: " << text << '\n';
    return kExitUsage;
  }

  if (compile->parsed()) {
    return ForEachTerm(term,
                       [&](const std::string& t) { return CompileTerm(t, var1, var2, capacity); });
  }
  if (run->parsed()) {
    return ForEachTerm(term, [&](const std::string& t) { return RunTerm(t, x, y); });
  }
  if (task->parsed()) {
    return PrintTasks(level, count,
                      seedOption->count() ? std::optional<uint64_t>(seed) : std::nullopt);
  }
  if (hint->parsed()) {
    return OnBlocks(hintLines, [stage](const TNextLine& next, bool comments) {
      return HintBlocks(next, comments, stage);
    });
  }
  if (record->parsed()) {
    return PrintRecord(csv, dataFolder);
  }
  if (check->parsed()) return OnBlocks(lines, CheckBlocks);
  if (sheet.Command->parsed()) return sheet.Run();
  if (grade.Command->parsed()) return grade.Run();
  bool first = true;
  return ForEachTerm(term, [&](const std::string& t) {
    const int status = StepTerm(t, json, first);
    first = false;
    return status;
  });
}
