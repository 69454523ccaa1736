// kalvora-term check: a learner's steps judged line by line, one block at a time.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/term_blocks.h"
#include "app/term_commands.h"
#include "check/check.h"

namespace kalvora {

namespace {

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
int CheckBlocks(const TNextLine& next) {
  TStepChecker checker;
  int status = kExitOk;
  size_t number = 0;
  ForEachBlock(
      next, {[&] {
               checker.StartBlock("x", "y");
               number = 0;
               std::cout << "{\"verdicts\":[";
             },
             [&](const TInputLine& line, TLineRole role) {
               const TLineVerdict& verdict = checker.NextLine(line.Text, line.Length, role);
               if (number > 0) std::cout << ',';
               std::cout << VerdictJson(verdict, ++number).dump();
             },
             [&] {
               const TBlockCheck check = checker.EndBlock();
               std::cout << "],\"finished\":" << Json(check.Finished).dump() << ",\"result\":"
                         << (check.Finished ? Json(check.Result) : Json(nullptr)).dump() << "}\n";
               if (check.FirstWrong) status = kExitFailed;
             },
             {},
             [&] { return checker.FinishedTask(); }});
  std::cout.flush();
  return status;
}

}  // namespace

TTermCommand AddCheckCommand(CLI::App& app) {
  auto lines = std::make_shared<std::vector<std::string>>();
  CLI::App* check = app.add_subcommand(
      "check", "Check a learner's steps: one block of LINEs (task, then a step per line)");
  check
      ->add_option("LINE", *lines,
                   "The block's lines, or - to read blocks separated by empty lines from "
                   "standard input (where lines beginning with # are comments)")
      ->required();
  return {check, [lines] { return OnBlocks(*lines, CheckBlocks); }};
}

}  // namespace kalvora
