// kalvora-term run: a term compiled with the variables x and y, and its code run.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "app/term_commands.h"
#include "engine/term_engine.h"

namespace kalvora {

namespace {

struct TRunArgs {
  std::string Term;
  int32_t X = 0;
  int32_t Y = 0;
};

// Prints one JSON object for the term in each case: the value, the kind and position of a compile
// error, or the message of an error while running. Both kinds of error give kExitFailed.
int RunTerm(const std::string& term, int32_t x, int32_t y) {
  TEngineVars vars;
  Compile(term, "x", "y", vars);
  Json out;
  int status = kExitOk;
  // Compile leaves its error in vars, so this test must come before CodeBuffer is run.
  if (vars.ErrorKind != TCompileError::None) {
    out = {{"kind", static_cast<int32_t>(vars.ErrorKind)}, {"error_pos", vars.ErrorPos}};
    status = kExitFailed;
  } else {
    // RunCode reports by throwing; catching it here turns the failure into output for this term
    // instead of letting it leave the function.
    try {
      out = {{"value", RunCode(vars.CodeBuffer, x, y)}};
    } catch (const TEngineError& e) {
      out = {{"error", e.what()}};
      status = kExitFailed;
    }
  }
  std::cout << out.dump() << '\n';
  return status;
}

}  // namespace

TTermCommand AddRunCommand(CLI::App& app) {
  auto args = std::make_shared<TRunArgs>();
  CLI::App* run =
      app.add_subcommand("run", "Compile TERM with the variables x and y and run its code");
  run->add_option("--x", args->X, "Value of x")->capture_default_str();
  run->add_option("--y", args->Y, "Value of y")->capture_default_str();
  run->add_option("TERM", args->Term, "The term, or - for standard input")->required();
  return {run, [args] {
            return ForEachTerm(args->Term, [&](const std::string& term) {
              return RunTerm(term, args->X, args->Y);
            });
          }};
}

}  // namespace kalvora
