// kalvora-term hint: Tipp's help for the next step of each block, at one stage.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/term_blocks.h"
#include "app/term_commands.h"
#include "check/check.h"
#include "practice/hint.h"

namespace kalvora {

namespace {

// CLI11 writes the parsed options straight into these fields; the callback that AddHintCommand
// returns reads them later, after parsing.
struct THintArgs {
  int Stage = kFirstHintStage;
  std::vector<std::string> Lines;
};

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
int HintBlocks(const TNextLine& next, int stage) {
  // One checker serves all blocks in turn. HintOf needs it together with the result of EndBlock,
  // so the hint must be printed before the next StartBlock.
  TStepChecker checker;
  ForEachBlock(next, {[&] { checker.StartBlock("x", "y"); },
                      [&](const TInputLine& line, TLineRole role) {
                        checker.NextLine(line.Text, line.Length, role);
                      },
                      [&] {
                        const TBlockCheck check = checker.EndBlock();
                        std::cout << HintJson(HintOf(checker, check, stage)).dump() << '\n';
                      },
                      {},
                      [&] { return checker.FinishedTask(); }});
  std::cout.flush();
  return kExitOk;
}

}  // namespace

TTermCommand AddHintCommand(CLI::App& app) {
  // Shared, because the options keep references to the fields and the returned callback runs after
  // this function has ended; its copy of the pointer keeps them alive.
  auto args = std::make_shared<THintArgs>();
  CLI::App* hint = app.add_subcommand(
      "hint", "Help for the next step of a block of LINEs, from its last right line");
  hint->add_option("--stage", args->Stage,
                   "1 what comes next and why, 2 the values, 3 the next line")
      ->check(CLI::Range(kFirstHintStage, kLastHintStage))
      ->capture_default_str();
  hint->add_option("LINE", args->Lines,
                   "The block's lines, or - to read blocks separated by empty lines from "
                   "standard input")
      ->required();
  return {hint, [args] {
            return OnBlocks(args->Lines, [stage = args->Stage](const TNextLine& next) {
              return HintBlocks(next, stage);
            });
          }};
}

}  // namespace kalvora
