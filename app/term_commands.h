// The commands of kalvora-term. Each lives in a file of its own: it adds its subcommand to the
// command line and hands back what runs it once the line is parsed. A new command is a new
// file and a line in the table of kalvora_term.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/term_exit.h"
#include "check/text_lines.h"

namespace kalvora {

struct TTermCommand {
  CLI::App* Command = nullptr;
  std::function<int()> Run;  // the exit status
};

using TAddTermCommand = TTermCommand (*)(CLI::App& app);

TTermCommand AddCompileCommand(CLI::App& app);  // app/term_compile.cpp
TTermCommand AddRunCommand(CLI::App& app);      // app/term_run.cpp
TTermCommand AddStepsCommand(CLI::App& app);    // app/term_steps.cpp
TTermCommand AddTaskCommand(CLI::App& app);     // app/term_task.cpp
TTermCommand AddCheckCommand(CLI::App& app);    // app/term_check.cpp
TTermCommand AddSheetCommand(CLI::App& app);    // app/term_sheet.cpp
TTermCommand AddGradeCommand(CLI::App& app);    // app/term_grade.cpp
TTermCommand AddHintCommand(CLI::App& app);     // app/term_hint.cpp
TTermCommand AddRecordCommand(CLI::App& app);   // app/term_record.cpp

// A seed: a whole number from 0 to 2^64 - 1, digits only.
CLI::Validator SeedValidator();

using Json = nlohmann::ordered_json;

// A JSON string carries the bytes of a text: valid UTF-8 as it is, anything else byte for
// byte as the code points U+0000 to U+00FF.
inline Json Text(const std::string& text) {
  return Json(AsUtf8(text));
}

// Calls handle for the one term given, or for every line of standard input when it is "-",
// each as it comes. Returns the worst exit status of the terms: kExitFailed too for a line
// too long to be a term (kLongestLine; named on standard error, the lines after it go on),
// kExitUsage when standard input cannot be read (a folder, a closed descriptor).
int ForEachTerm(const std::string& term, const std::function<int(const std::string&)>& handle);

}  // namespace kalvora
