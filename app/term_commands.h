// The commands of kalvora-term that live in files of their own: each adds its subcommand
// to the command line and hands back what runs it once the line is parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace kalvora {

struct TTermCommand {
  CLI::App* Command = nullptr;
  std::function<int()> Run;  // the exit status
};

TTermCommand AddSheetCommand(CLI::App& app);  // app/term_sheet.cpp
TTermCommand AddGradeCommand(CLI::App& app);  // app/term_grade.cpp

// A seed: a whole number from 0 to 2^64 - 1, digits only.
CLI::Validator SeedValidator();

}  // namespace kalvora
