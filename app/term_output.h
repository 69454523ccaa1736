// What kalvora-term writes: standard output and standard error through buffers that keep the
// reason of the first write that failed, checked once when the command ends, and the files
// that --output and --key name.
#pragma once

#include <string>
#include <string_view>

namespace kalvora {

// Thrown by the readers of standard input once standard output can no longer be written: no
// answer to more input could be given. main says why (FinishOutput).
struct TOutputFailed {};

// Sets up standard output and standard error; a file-size limit (SIGXFSZ) fails the write
// that meets it instead of killing the program. Called first in main.
void StartOutput();

// Whether a write to standard output has failed (a full disk, a closed pipe, ...).
bool OutputFailed();

// Flushes standard output and standard error at the end of a command with status. A write
// of standard output that failed is said on standard error, and the status is kExitUsage; so
// it is when standard error's own write failed. A reader that stopped (a closed pipe) is no
// failure of the command: status stays as it was, and nothing is said.
int FinishOutput(int status);

// Writes bytes to the file at path, which --output or --key names: a regular file (or none
// yet) whole or not at all, through a symbolic link to what it names; a device, a FIFO or a
// socket as a stream, never replaced; /dev/stdout, /dev/stderr and /dev/fd/N through that
// descriptor itself. A folder is refused. kExitOk, or kExitUsage with the reason on standard
// error.
int WriteOutputFile(const std::string& path, std::string_view bytes);

}  // namespace kalvora
