// kalvora-term: the command-line front of the Term engine and the calculation step.
// Its output is a contract that outside scripts rely on.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "app/term_commands.h"
#include "app/term_output.h"
#include "engine/term_engine.h"

namespace {

using namespace kalvora;

// Every command, in the order the help lists them.
constexpr TAddTermCommand kCommands[] = {
    AddCompileCommand, AddRunCommand,   AddStepsCommand, AddTaskCommand,   AddCheckCommand,
    AddSheetCommand,   AddGradeCommand, AddHintCommand,  AddRecordCommand,
};

// The help's list of the error kinds that compile and run report by number.
std::string ErrorKinds() {
  std::string text = "Error kinds (\"kind\" of compile and run):";
  for (int32_t k = 1; k <= 8; ++k) {
    text += "\n  " + std::to_string(k) + "  " + ErrorText(static_cast<TCompileError>(k));
  }
  return text;
}

// Parses the command line and runs its command; the exit status.
int Run(int argc, char** argv) {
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
  std::vector<TTermCommand> commands;
  for (const TAddTermCommand add : kCommands)
    commands.push_back(add(app));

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

  // The command line holds exactly one command (require_subcommand); it alone runs.
  for (const TTermCommand& command : commands) {
    if (command.Command->parsed()) return command.Run();
  }
  return kExitUsage;
}

}  // namespace

// Every command ends here, so that output that could not be written is said for each alike.
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  StartOutput();
  int status = kExitUsage;
  try {
    status = Run(argc, argv);
  } catch (const TOutputFailed&) {
    // Standard input was read no further. A reader that stopped ends the command as the
    // answers it took ended; any other failure FinishOutput says and gives its status.
    status = kExitOk;
  }
  return FinishOutput(status);
}
