// Runs kalvora-term in a shell for the tests of sheet and grade: arguments quoted, standard
// input from a string, both outputs and the exit status captured. TLiveTerm runs it with
// pipes, for input that goes on while it answers.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora::testing {

struct TTermRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

inline std::string ShellQuoted(const std::string& arg) {
  std::string q = "'";
  for (const char c : arg)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A directory of its own for each test, removed afterwards.
class TScratchDir {
 public:
  TScratchDir() {
    static int made = 0;
    Path = std::filesystem::path(::testing::TempDir()) /
           ("kalvora_" + std::to_string(getpid()) + "_" + std::to_string(++made));
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  std::filesystem::path Path;
};

inline TTermRun RunCommand(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input = "") {
  const TScratchDir dir;
  const auto in = dir.Path / "in", out = dir.Path / "out", err = dir.Path / "err";
  WriteBytes(in, input);
  std::string command = ShellQuoted(program);
  for (const std::string& a : args)
    command += " " + ShellQuoted(a);
  command += " <" + ShellQuoted(in) + " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
}

inline TTermRun RunTerm(const std::vector<std::string>& args, const std::string& input = "") {
  return RunCommand(KALVORA_TERM, args, input);
}

// Runs a shell command line (which sets up standard input itself) with both outputs captured.
inline TTermRun RunShell(const std::string& command) {
  const TScratchDir dir;
  const auto out = dir.Path / "out", err = dir.Path / "err";
  const std::string line = "(" + command + ") >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
  const int raw = std::system(line.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
}

// kalvora-term with a pipe to its standard input and one from its standard output.
class TLiveTerm {
 public:
  // memoryLimit: the most address space it may take (0: no limit).
  explicit TLiveTerm(const std::vector<std::string>& args, rlim_t memoryLimit = 0) {
    std::signal(SIGPIPE, SIG_IGN);  // a write to a program that stopped reading fails instead
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {KALVORA_TERM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
      pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    Pid = fork();
    if (Pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (memoryLimit != 0) {
        const rlimit limit{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    In = in[1];
    Out = out[0];
    fcntl(In, F_SETFL, O_NONBLOCK);
  }
  ~TLiveTerm() { Finish(); }
  TLiveTerm(const TLiveTerm&) = delete;
  TLiveTerm& operator=(const TLiveTerm&) = delete;

  // Writes bytes, taking in its output meanwhile so that neither side waits on the other;
  // false when it no longer reads.
  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      if (!Pump(true)) return false;
      const ssize_t put = write(In, bytes.data(), bytes.size());
      if (put > 0) bytes.remove_prefix(static_cast<size_t>(put));
      if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return true;
  }

  // Whether a whole line of output is in, after waiting up to wait for more.
  bool LineIn(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (Output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      if (!Pump(false)) break;
    }
    return Output.find('\n') != std::string::npos;
  }

  // Ends its input, takes the rest of its output and returns its exit status.
  int Finish() {
    if (In >= 0) close(In);
    In = -1;
    if (Out >= 0) {
      char buffer[4096];
      for (ssize_t got; (got = read(Out, buffer, sizeof buffer)) != 0;) {
        if (got > 0) Output.append(buffer, static_cast<size_t>(got));
        if (got < 0 && errno != EINTR) break;
      }
      close(Out);
      Out = -1;
    }
    if (Pid > 0) {
      int raw = 0;
      waitpid(Pid, &raw, 0);
      Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      Pid = -1;
    }
    return Status;
  }

  std::string Output;  // all of standard output so far

 private:
  pid_t Pid = -1;
  int In = -1;
  int Out = -1;
  int Status = -1;

  // Waits a little for output or, when writing, for room in the input; takes what came.
  // False when the output has ended.
  bool Pump(bool writing) {
    pollfd fds[2] = {{Out, POLLIN, 0}, {In, POLLOUT, 0}};
    poll(fds, writing ? 2 : 1, 10);
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) return true;
    char buffer[4096];
    const ssize_t got = read(Out, buffer, sizeof buffer);
    if (got > 0) Output.append(buffer, static_cast<size_t>(got));
    return got != 0;
  }
};

}  // namespace kalvora::testing
