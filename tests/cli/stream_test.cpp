// kalvora-term reading its input as a stream: answers while the input goes on, lines too long
// to read or holding a NUL byte, and input that cannot be read at all.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "term_runner.h"

namespace kalvora::testing {
namespace {

namespace fs = std::filesystem;

// The address space a command reading 100 MB or more gets: bounded reading fits in it, a line
// kept whole would not. None under the sanitizers, which reserve far more address space.
#ifdef KALVORA_SANITIZE
constexpr rlim_t kMemory = 0;
#else
constexpr rlim_t kMemory = rlim_t{512} << 20;
#endif

constexpr char kRightBlock[] = "2*3+4*5\n6+20\n26\n\n";
constexpr char kRightVerdicts[] =
    "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"step\"},{\"line\":3,"
    "\"kind\":\"step\"}],\"finished\":true,\"result\":\"26\"}\n";
constexpr char kTooLongVerdict[] =
    "{\"line\":1,\"kind\":\"wrong\",\"reason\":\"too-long\",\"message\":\"Diese Zeile ist zu "
    "lang.\"}";

// Runs as someone who is not root where the tests run as root, whom no file permission stops.
std::string AsSomeoneElse() {
  if (geteuid() != 0) return "";
  if (std::system("command -v setpriv >/dev/null") != 0) return "no setpriv";
  return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

// Until an answer is out, blocks go on: the first must come while the input is still open.
TEST(CliStream, AnInputThatGoesOnIsAnsweredAsItComes) {
  const struct {
    std::vector<std::string> Args;
    std::string FirstLine;
  } cases[] = {
      {{"check", "-"}, kRightVerdicts},
      {{"hint", "-"},
       "{\"line\":3,\"term\":\"26\",\"operations\":[],\"values\":[],\"rule\":null,\"next\":null,"
       "\"finished\":true,\"message\":\"Diese Aufgabe ist fertig gerechnet.\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    TLiveTerm term(c.Args);
    // A guard against waiting for ever, not a measure of speed (that is ./benchmark's).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!term.LineIn(std::chrono::milliseconds(1)) && std::chrono::steady_clock::now() < until)
      ASSERT_TRUE(term.Write(kRightBlock));
    ASSERT_NE(term.Output.find('\n'), std::string::npos) << "no answer before the input ended";
    EXPECT_EQ(term.Output.substr(0, term.Output.find('\n') + 1), c.FirstLine);
    EXPECT_EQ(term.Finish(), 0);
  }
}

// A line longer than 1,000,000 bytes is not read as a term, and only its start is kept: a
// line of 100 MB through a pipe, where memory is too short to hold it (the sanitizers need
// an address space of their own), then the next block as usual.
TEST(CliStream, ALineTooLongIsAnsweredWithoutBeingKept) {
  const std::string justOver(1'000'001, '1');
  const TTermRun check = RunTerm({"check", "-"}, justOver + "\n\n2+3\n5\n");
  EXPECT_EQ(check.Status, 1);
  EXPECT_EQ(check.Out, std::string("{\"verdicts\":[") + kTooLongVerdict +
                           "],\"finished\":false,\"result\":null}\n"
                           "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":"
                           "\"step\"}],\"finished\":true,\"result\":\"5\"}\n");
  const TTermRun hint = RunTerm({"hint", "-"}, justOver + "\n");
  EXPECT_EQ(hint.Out.substr(0, 12), "{\"line\":null") << hint.Out;

  TLiveTerm term({"check", "-"}, kMemory);
  const std::string megabyte(1 << 20, '7');
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(term.Write(megabyte)) << "stopped after " << i << " MB";
  ASSERT_TRUE(term.Write("\n\n2+3\n5\n"));
  EXPECT_EQ(term.Finish(), 1);
  EXPECT_EQ(
      term.Output.substr(0, term.Output.find('\n')),
      std::string("{\"verdicts\":[") + kTooLongVerdict + "],\"finished\":false,\"result\":null}");
  EXPECT_NE(term.Output.find("\"result\":\"5\""), std::string::npos) << term.Output.substr(0, 500);
}

// The compiler would end the term at a NUL byte and judge what stands before it: to check and
// hint the line is no term, and grade refuses the file, which no text file is.
TEST(CliStream, ALineWithANulByteIsNoTerm) {
  const std::string input("2*3+4*5\n6+20\n26\0 falsch 99\n", 27);
  const TTermRun check = RunTerm({"check", "-"}, input);
  EXPECT_EQ(check.Status, 1);
  EXPECT_EQ(
      check.Out,
      "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"step\"},{\"line\":"
      "3,\"kind\":\"wrong\",\"reason\":\"not-a-term\",\"message\":\"In dieser Zeile steht "
      "an Stelle 3 ein Zeichen, das hier nicht stehen kann.\"}],\"finished\":false,"
      "\"result\":null}\n");
  EXPECT_EQ(RunTerm({"hint", "--stage", "3", "-"}, input).Out.substr(0, 20),
            "{\"line\":2,\"term\":\"6+");

  const TScratchDir dir;
  WriteBytes(dir.Path / "blatt.txt", "29+1\n");
  WriteBytes(dir.Path / "anna.txt", std::string("# Kalvora: An\0na\n29+1\n29\0 = 30\n", 31));
  const std::vector<std::string> grade = {"grade", "--tasks", (dir.Path / "blatt.txt").string(),
                                          (dir.Path / "anna.txt").string()};
  // A file holding a NUL byte is no text at all: refused by name, nothing graded.
  const TTermRun csv = RunTerm(grade);
  EXPECT_EQ(csv.Status, 2) << csv.Err;
  EXPECT_EQ(csv.Out, "pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail\n");
  EXPECT_NE(csv.Err.find("refused " + (dir.Path / "anna.txt").string() + ": it holds a NUL byte"),
            std::string::npos)
      << csv.Err;
  std::vector<std::string> json = grade;
  json.insert(json.begin() + 1, "--json");
  EXPECT_EQ(RunTerm(json).Out, "");
}

// Status 2 and the input named on standard error, never an abort.
TEST(CliStream, InputThatCannotBeReadIsNamedWithStatusTwo) {
  const TScratchDir dir;
  const std::string term = ShellQuoted(KALVORA_TERM);
  const fs::path sheet = dir.Path / "blatt.txt", locked = dir.Path / "gesperrt.txt",
                 pipe = dir.Path / "gesperrt.fifo", work = dir.Path / "anna.txt";
  WriteBytes(sheet, "2*3+4*5\n");
  WriteBytes(work, kRightBlock);
  WriteBytes(locked, kRightBlock);
  fs::permissions(locked, fs::perms::none);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0), 0);
  const std::string other = AsSomeoneElse();
  const std::string q = ShellQuoted(dir.Path.string());
  const struct {
    const char* Name;
    std::string Command;
    std::string Named;
    bool Locked;  // needs someone whom permissions stop
  } cases[] = {
      {"check, standard input a directory", term + " check - <" + q, "standard input", false},
      {"hint, standard input a directory", term + " hint - <" + q, "standard input", false},
      {"check, standard input closed", term + " check - <&-", "standard input", false},
      {"hint, standard input open for writing only",
       term + " hint - 0>" + ShellQuoted((dir.Path / "w").string()), "standard input", false},
      {"grade, the sheet a directory",
       term + " grade --tasks " + q + " " + ShellQuoted(work.string()), dir.Path.string(), false},
      {"grade, a file that may not be read",
       other + term + " grade --tasks " + ShellQuoted(sheet.string()) + " " +
           ShellQuoted(locked.string()),
       locked.string(), true},
      {"grade, a FIFO that may not be read",
       other + term + " grade --tasks " + ShellQuoted(sheet.string()) + " " +
           ShellQuoted(pipe.string()),
       pipe.string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Locked && other == "no setpriv") {
      ADD_FAILURE() << "running as root without setpriv: no one whom permissions stop";
      continue;
    }
    const TTermRun r = RunShell(c.Command);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find("kalvora-term: cannot read " + c.Named + ": "), std::string::npos)
        << r.Err;
  }
}

// compile -, run - and steps - read their terms as check - reads its lines: standard input
// that cannot be read is named with status 2, a line too long to be a term is answered on
// standard error once it ends (in memory for the longest line, not for that one), and the
// lines are the terms as they stand, a carriage return included.
TEST(CliStream, TermsFromStandardInputAreReadLineByLine) {
  const TScratchDir dir;
  const std::string term = ShellQuoted(KALVORA_TERM);
  const std::string tooLong =
      "kalvora-term: standard input, line 1: too long (1000001 bytes; a term has at most "
      "1000000)\n";
  const struct {
    const char* Command;
    std::string After;  // the answer to the line after the long one
    std::string Raw;    // the answer to "1+2\r"
  } cases[] = {
      {"compile", "\"kind\":0", "{\"kind\":2,\"error_pos\":4"},
      {"run", "{\"value\":3}\n", "{\"kind\":2,\"error_pos\":4}\n"},
      {"steps", "1+2\n3\n", "Fehler im Term! Position: 4  Art: Operator erwartet\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    for (const char* input : {" <&-", " <"}) {
      const std::string command =
          term + " " + c.Command + " -" + input + (input[2] ? "" : ShellQuoted(dir.Path.string()));
      const TTermRun r = RunShell(command);
      EXPECT_EQ(r.Status, 2) << command;
      EXPECT_NE(r.Err.find("kalvora-term: cannot read standard input: "), std::string::npos)
          << command << ": " << r.Err;
    }
    const TTermRun longLine = RunTerm({c.Command, "-"}, std::string(1'000'001, '1') + "\n1+2\n");
    EXPECT_EQ(longLine.Status, 1);
    EXPECT_EQ(longLine.Err, tooLong);
    EXPECT_NE(longLine.Out.find(c.After), std::string::npos) << longLine.Out;
    EXPECT_NE(RunTerm({c.Command, "-"}, "1+2\r\n").Out.find(c.Raw), std::string::npos);
  }

  // 200 MB of NUL bytes, as from /dev/zero, in a line.
  TLiveTerm steps({"steps", "-"}, kMemory);
  const std::string megabyte(1 << 20, '\0');
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(steps.Write(megabyte)) << "stopped after " << i << " MB";
  ASSERT_TRUE(steps.Write("\n2*3\n"));
  EXPECT_EQ(steps.Finish(), 1);
  EXPECT_EQ(steps.Output, "2*3\n6\n");
}

// Devices that never end and FIFOs: a NUL byte refuses a pupil's file or a sheet at once,
// and the record, which the window writes as a file, is not opened when it is none.
TEST(CliStream, DevicesAndFifosNeverHoldACommand) {
  const TScratchDir dir;
  const std::string term = "timeout 60 " + ShellQuoted(KALVORA_TERM);
  const fs::path work = dir.Path / "anna.txt", fifo = dir.Path / "daten" / "record.jsonl",
                 zero = dir.Path / "null" / "record.jsonl";
  WriteBytes(work, kRightBlock);
  fs::create_directories(fifo.parent_path());
  fs::create_directories(zero.parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  const struct {
    const char* Name;
    std::string Command;
    std::string Said;
  } cases[] = {
      {"grade /dev/zero", term + " grade /dev/zero",
       "kalvora-term: refused /dev/zero: it holds a NUL byte, not a text file\n"},
      {"grade --tasks /dev/zero", term + " grade --tasks /dev/zero " + ShellQuoted(work.string()),
       "kalvora-term: refused /dev/zero: it holds a NUL byte, not a text file\n"},
      {"record, a FIFO", term + " record --data " + ShellQuoted(fifo.parent_path().string()),
       "kalvora-term: " + fifo.string() + " is no file (a FIFO, a device or a socket): not read\n"},
      {"record, /dev/zero", term + " record --data " + ShellQuoted(zero.parent_path().string()),
       "kalvora-term: " + zero.string() + " is no file (a FIFO, a device or a socket): not read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTermRun r = RunShell(c.Command);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, c.Said);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO that a program writes into is graded as it comes, like a file.
TEST(CliStream, AFifoIsGradedAsItComes) {
  const TScratchDir dir;
  const fs::path sheet = dir.Path / "blatt.txt", pipe = dir.Path / "anna.fifo";
  WriteBytes(sheet, "2*3+4*5\n");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const TTermRun r =
      RunShell("printf '# Kalvora: Anna\\n2*3+4*5\\n6+20\\n' >" + ShellQuoted(pipe.string()) +
               " & " + ShellQuoted(KALVORA_TERM) + " grade --tasks " + ShellQuoted(sheet.string()) +
               " " + ShellQuoted(pipe.string()) + "; wait");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "pupil,sheet,number,task,status,help,wrong_line,wrong_text,reason,detail\n"
            "Anna,,1,2*3+4*5,unfinished,0,,,,\n");
}

}  // namespace
}  // namespace kalvora::testing
