// Runs kalvora-term in a shell for the tests of sheet and grade: arguments quoted, standard
// input from a string, both outputs and the exit status captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace kalvora::testing
