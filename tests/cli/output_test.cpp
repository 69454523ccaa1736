// kalvora-term's output that cannot be written: standard output on a full disk or beyond a
// file-size limit, --output onto a device, a FIFO, a folder or the shell's own descriptors,
// and a reader that stops reading. Nothing here writes under /dev but into its devices.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "term_runner.h"

namespace kalvora::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kNoRoom[] = "kalvora-term: could not write the output: No space left on device\n";

std::string Term() {
  return ShellQuoted(KALVORA_TERM);
}

// The names of a folder's entries, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every command that writes to standard output, with what it needs to write anything.
TEST(CliOutput, EveryCommandSaysThatItsOutputCouldNotBeWritten) {
  const TScratchDir dir;
  const fs::path work = dir.Path / "anna.txt", data = dir.Path / "daten";
  WriteBytes(work, "# Kalvora: Anna\n2*3+4*5\n6+20\n26\n");
  fs::create_directory(data);
  const std::string blocks = ShellQuoted((dir.Path / "block.txt").string());
  WriteBytes(dir.Path / "block.txt", "2*3+4*5\n6+20\n26\n");
  const struct {
    const char* Name;
    std::string Command;
  } cases[] = {
      {"grade", "grade " + ShellQuoted(work.string())},
      {"grade --json", "grade --json " + ShellQuoted(work.string())},
      {"sheet --format text", "sheet --format text --seed 7"},
      {"check -", "check - <" + blocks},
      {"hint -", "hint - <" + blocks},
      {"steps", "steps 2*3+4*5"},
      {"steps -", "steps - <" + blocks},
      {"task", "task --seed 1"},
      {"run", "run 1+2"},
      {"compile", "compile 1+2"},
      {"record --csv", "record --csv --data " + ShellQuoted(data.string())},
      {"--help", "--help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTermRun r = RunShell(Term() + " " + c.Command + " >/dev/full");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find(kNoRoom), std::string::npos) << r.Err;
  }
  // Standard error's own messages: the message of a term that stopped («Fehler: …»).
  const TTermRun err = RunShell(Term() + " steps 1/0 >/dev/null 2>/dev/full; echo $? >&2");
  EXPECT_EQ(err.Err, "2\n");
}

// An endless input whose answers cannot be written is read no further.
TEST(CliOutput, AnEndlessInputEndsWhenItsAnswersCannotBeWritten) {
  for (const char* command : {"run -", "check -"}) {
    SCOPED_TRACE(command);
    const TTermRun r = RunShell("yes 2+3 | timeout 60 " + Term() + " " + command +
                                " 2>&1 >/dev/full | head -c 200");
    EXPECT_EQ(r.Out, kNoRoom);
  }
}

// A reader that stopped (head -1) ends the command without a word, with SIGPIPE as it comes
// (the process ends by it) and ignored (the write fails with EPIPE).
TEST(CliOutput, AReaderThatStoppedEndsTheCommandQuietly) {
  for (const char* pipe : {"", "trap '' PIPE; "}) {
    SCOPED_TRACE(pipe);
    const TTermRun task =
        RunShell(std::string(pipe) + Term() + " task --seed 1 --count 1000000 | head -1");
    EXPECT_EQ(task.Err, "");
    EXPECT_EQ(task.Out.find('\n') + 1, task.Out.size()) << task.Out;
    const TTermRun run =
        RunShell(std::string(pipe) + "yes 1+2 | timeout 60 " + Term() + " run - | head -1");
    EXPECT_EQ(run.Err.find("kalvora-term"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "{\"value\":3}\n");
  }
}

// Under a file-size limit (ulimit -f) the write fails with EFBIG: the old file stays, no
// temporary file is left, and standard output redirected into a file says it too.
TEST(CliOutput, AFileSizeLimitIsAFailedWrite) {
  const TScratchDir dir;
  const fs::path sheet = dir.Path / "blatt.txt";
  WriteBytes(sheet, "das alte Blatt");
  // 8 blocks are 4 or 8 KB, as the shell counts them; the sheet's text is 11 KB.
  const std::string limit = "ulimit -f 8; exec " + Term() + " sheet --format text --count 1000 ";
  const TTermRun output =
      RunShell("sh -c " + ShellQuoted(limit + "--seed 3 --output " + ShellQuoted(sheet.string())));
  EXPECT_EQ(output.Status, 2);
  EXPECT_EQ(output.Err, "kalvora-term: cannot write " + sheet.string() + ": File too large\n");
  EXPECT_EQ(ReadBytes(sheet), "das alte Blatt");
  EXPECT_EQ(Names(dir.Path), std::vector<std::string>{"blatt.txt"});

  const fs::path out = dir.Path / "aus.txt";
  const TTermRun standard =
      RunShell("sh -c " + ShellQuoted(limit + "--seed 3 >" + ShellQuoted(out.string())));
  EXPECT_EQ(standard.Status, 2);
  EXPECT_EQ(standard.Err, "kalvora-term: could not write the output: File too large\n");
}

// A full disk: a tmpfs of 64 KB in a mount namespace of the test's own, where the system
// lets one be made (skipped elsewhere; /dev/full and the file-size limit cover the rest).
TEST(CliOutput, OnAFullTmpfs) {
  const TScratchDir dir;
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; cd \"$1\" || exit 77; "
      "printf 'das alte Blatt' >blatt.txt; head -c 57344 /dev/zero >voll; "
      "\"$0\" sheet --format text --count 1000 --seed 3 --output blatt.txt; echo \"output $?\"; "
      "\"$0\" task --count 20000 --seed 1 >aufgaben.txt; echo \"stdout $?\"; "
      "cat blatt.txt; echo; ls";
  const TTermRun r = RunShell("unshare -rm sh -c " + ShellQuoted(script) + " " + Term() + " " +
                              ShellQuoted(dir.Path.string()));
  if (r.Status == 77 || r.Status == 127 || r.Status == 1)
    GTEST_SKIP() << "no right to mount a tmpfs here";
  EXPECT_EQ(r.Out, "output 2\nstdout 2\ndas alte Blatt\naufgaben.txt\nblatt.txt\nvoll\n");
  EXPECT_NE(r.Err.find("kalvora-term: cannot write blatt.txt: No space left on device\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find(kNoRoom), std::string::npos) << r.Err;
}

// --output onto what is no regular file: written into as a stream, never replaced by a file;
// a folder refused; the shell's descriptors written through themselves.
TEST(CliOutput, OutputOntoWhatIsNoRegularFile) {
  const TScratchDir dir;
  const std::string sheet = Term() + " sheet --format text --seed 11 --output ";
  const std::string text = RunShell(Term() + " sheet --format text --seed 11").Out;
  ASSERT_FALSE(text.empty());

  const TTermRun full = RunShell(sheet + "/dev/full");
  EXPECT_EQ(full.Status, 2);
  EXPECT_EQ(full.Err, "kalvora-term: cannot write /dev/full: No space left on device\n");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  const TTermRun folder = RunShell(sheet + ShellQuoted(dir.Path.string()));
  EXPECT_EQ(folder.Status, 2);
  EXPECT_EQ(folder.Err, "kalvora-term: cannot write " + dir.Path.string() + ": Is a directory\n");

  // A FIFO delivers every byte to its reader and stays a FIFO.
  const fs::path fifo = dir.Path / "blatt.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = ReadBytes(fifo); });
  const TTermRun piped = RunShell(sheet + ShellQuoted(fifo.string()));
  // Should the command not have opened it, the reader still waits for a writer: one that
  // writes nothing lets it end.
  if (const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
  reader.join();
  EXPECT_EQ(piped.Status, 0) << piped.Err;
  EXPECT_EQ(got, text);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // /dev/stdout appended to a log, and a process substitution's /dev/fd/N.
  const fs::path log = dir.Path / "log.txt";
  WriteBytes(log, "vorher\n");
  EXPECT_EQ(RunShell(sheet + "/dev/stdout >>" + ShellQuoted(log.string())).Status, 0);
  EXPECT_EQ(ReadBytes(log), "vorher\n" + text);
  const TTermRun substituted =
      RunShell("bash -c " + ShellQuoted(sheet + ">(wc -c) 3>&1 | cat; wait"));
  EXPECT_EQ(substituted.Status, 0) << substituted.Err;
  EXPECT_NE(substituted.Out.find(std::to_string(text.size())), std::string::npos)
      << substituted.Out;
  const TTermRun closed = RunShell(sheet + "/dev/fd/9");
  EXPECT_EQ(closed.Status, 2);
  EXPECT_EQ(closed.Err, "kalvora-term: cannot write /dev/fd/9: Bad file descriptor\n");
}

}  // namespace
}  // namespace kalvora::testing
