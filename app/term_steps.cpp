// kalvora-term steps: the step button clicked on a term until it is done.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/term_commands.h"
#include "step/calc_step.h"
#include "step/plain_window.h"
#include "teacher/sheet.h"

namespace kalvora {

namespace {

struct TStepsArgs {
  std::string Term;
  bool Json = false;
};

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
  return done ? kExitOk : kExitFailed;
}

}  // namespace

TTermCommand AddStepsCommand(CLI::App& app) {
  auto args = std::make_shared<TStepsArgs>();
  CLI::App* steps = app.add_subcommand("steps", "Click the step button on TERM until it is done");
  steps->add_flag("--json", args->Json, "One JSON object per term with every click");
  steps->add_option("TERM", args->Term, "The term, or - for standard input")->required();
  return {steps, [args] {
            bool first = true;
            return ForEachTerm(args->Term, [&](const std::string& term) {
              const int status = StepTerm(term, args->Json, first);
              first = false;
              return status;
            });
          }};
}

}  // namespace kalvora
