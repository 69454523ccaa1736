// kalvora-term task: practice tasks as the window's Aufgabe makes them, one a line.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/term_commands.h"
#include "practice/level.h"
#include "practice/tasks.h"

namespace kalvora {

namespace {

// Holds the option values between parsing and running: CLI11 writes into these fields, and the
// command's callback reads them afterwards. A default stands when its option is absent.
struct TTaskArgs {
  int Level = kFirstLevel;
  int Count = 1;
  uint64_t Seed = 0;
  // Tells an explicit "--seed 0" from no seed at all, which the value in Seed alone can't.
  CLI::Option* SeedOption = nullptr;
};

int PrintTasks(int level, int count, std::optional<uint64_t> seed) {
  TTaskGenerator generator(seed ? *seed : std::random_device{}());
  // Once standard output cannot take more (a full disk, a reader that left), no task is made
  // for it.
  for (int i = 0; i < count && std::cout; ++i)
    std::cout << generator.Next(level) << '\n';
  std::cout.flush();
  return kExitOk;
}

}  // namespace

CLI::Validator SeedValidator() {
  return CLI::Validator(
      [](std::string& text) {
        return ParseSeed(text)
                   ? std::string()
                   : "Value " + text + " is no whole number from 0 to 18446744073709551615";
      },
      "", "digits");
}

TTermCommand AddTaskCommand(CLI::App& app) {
  // Shared because the options refer to these fields after this function returns; the callback's
  // copy keeps them alive.
  auto args = std::make_shared<TTaskArgs>();
  CLI::App* task = app.add_subcommand("task", "Print practice tasks, one per line");
  task->add_option("--level", args->Level, "Level 1, 2 or 3")
      ->check(CLI::Range(kFirstLevel, kLastLevel))
      ->capture_default_str();
  task->add_option("--count", args->Count, "Number of tasks")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  args->SeedOption =
      task->add_option("--seed", args->Seed, "The same seed gives the same tasks (random without)")
          ->check(SeedValidator());
  return {task, [args] {
            return PrintTasks(
                args->Level, args->Count,
                args->SeedOption->count() ? std::optional<uint64_t>(args->Seed) : std::nullopt);
          }};
}

}  // namespace kalvora
