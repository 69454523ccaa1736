// The exit statuses of kalvora-term, the same for every command; scripts tell outcomes apart
// by them, so each command picks from these and from nothing else.
#pragma once

namespace kalvora {

enum TExitStatus : int {
  kExitOk = 0,
  // A term with an error (compile, run, steps), a wrong line (check), a record that cannot be
  // read whole (record).
  kExitFailed = 1,
  // Bad arguments, input that cannot be read, a file that cannot be written, a data folder
  // named that is none.
  kExitUsage = 2,
};

}  // namespace kalvora
