// The exit statuses of kalvora-term, the same for every command; scripts tell outcomes apart
// by them, so each command picks from these and from nothing else.
#pragma once

namespace kalvora {

enum TExitStatus : int {
  kExitOk = 0,
  // A term with an error (compile, run, steps) or a line too long to be one, a wrong line
  // (check), a record that cannot be read whole (record).
  kExitFailed = 1,
  // Bad arguments, input that cannot be read, a file that cannot be written, a data folder
  // named that is none, and for every command output that could not be written
  // (app/term_output.h).
  kExitUsage = 2,
};

}  // namespace kalvora
