// `kalvora-term record`: the window's practice record printed as JSON lines or CSV, from the
// data folder of the environment or of --data.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs `kalvora-term record` through the shell and compares its exit status, standard output and
// standard error with what lies in a data folder. The RecordCli fixture gives each test an empty
// folder and points KALVORA_DATA_DIR at it. A test then writes record.jsonl there, calls Record
// with quoted arguments and checks the TResult. The file has to be written before Record is
// called, since the program reads it during that call.
struct TResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs kalvora-term record with the arguments (already quoted for the shell).
TResult Record(const std::string& args) {
  // The process id keeps test processes that run at the same time apart. Calls within one process
  // share the two names, so they must run one after the other.
  const std::string base = ::testing::TempDir() + "/kalvora_record_" + std::to_string(getpid());
  const std::string out = base + ".out", err = base + ".err";
  const std::string command =
      std::string("'") + KALVORA_TERM + "' record " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  TResult r;
  // std::system gives a wait status, not the exit code, so it has to be unpacked. An end by a
  // signal leaves -1, which no test expects.
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::stringstream o, e;
  // Inserting an empty file's buffer sets the stream's fail bit but adds nothing, so str() still
  // gives "".
  o << std::ifstream(out, std::ios::binary).rdbuf();
  e << std::ifstream(err, std::ios::binary).rdbuf();
  r.Out = o.str();
  r.Err = e.str();
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

class RecordCli : public ::testing::Test {
 protected:
  std::filesystem::path Folder;
  void SetUp() override {
    Folder = std::filesystem::path(::testing::TempDir()) /
             ("kalvora_record_data_" + std::to_string(getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    setenv("KALVORA_DATA_DIR", Folder.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  void Write(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Record starts the program.
    std::ofstream(Folder / "record.jsonl", std::ios::binary) << text;
  }
};

const std::string kWrong =
    "{\"time\":\"2026-12-15T18:03:12+01:00\",\"task\":\"6+7*9+10\",\"level\":1,"
    "\"result\":\"wrong\",\"reason\":\"order\",\"rule\":\"Punkt vor Strich\",\"hints\":0,"
    "\"seconds\":12,\"first\":true}";
const std::string kFinished =
    "{\"time\":\"2026-12-15T18:04:00+01:00\",\"task\":\"6+7*9+10\",\"level\":1,"
    "\"result\":\"finished\",\"reason\":\"\",\"rule\":\"\",\"hints\":1,\"seconds\":null}";

TEST_F(RecordCli, JsonLinesAndCsv) {
  Write(kWrong + "\n" + kFinished + "\n");
  TResult r = Record("");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, kWrong + "\n" + kFinished + "\n");
  EXPECT_EQ(r.Err, "");
  r = Record("--csv");
  EXPECT_EQ(r.Status, 0);
  // The second entry has seconds null and no "first" at all: the CSV gives an empty field and
  // false for them.
  EXPECT_EQ(r.Out,
            "time,task,level,result,reason,rule,hints,seconds,first\n"
            "2026-12-15T18:03:12+01:00,6+7*9+10,1,wrong,order,Punkt vor Strich,0,12,true\n"
            "2026-12-15T18:04:00+01:00,6+7*9+10,1,finished,,,1,,false\n");
}

TEST_F(RecordCli, DataFolderGiven) {
  const std::filesystem::path other = Folder / "other";
  std::filesystem::create_directories(other);
  // This entry ends in CR LF, but the output must end in a bare LF.
  std::ofstream(other / "record.jsonl", std::ios::binary) << kFinished << "\r\n";
  Write(kWrong + "\n");
  const TResult r = Record("--data '" + other.string() + "'");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, kFinished + "\n");
}

TEST_F(RecordCli, NoRecordYet) {
  TResult r = Record("");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "");
  r = Record("--csv");
  EXPECT_EQ(r.Out, "time,task,level,result,reason,rule,hints,seconds,first\n");
}

TEST_F(RecordCli, DamagedLinesNamedAndLeftOut) {
  // A line cut short by a crash, and one that is not an entry at all.
  Write(kWrong + "\n{\"time\":\"2026-12\n\nnot json\n" + kFinished);
  const TResult r = Record("");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, kWrong + "\n" + kFinished + "\n");
  EXPECT_NE(r.Err.find("line 2: not a record entry"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("line 4: not a record entry"), std::string::npos) << r.Err;
  // The count comes last, where a long list of lines ends.
  const std::string count =
      "kalvora-term: 2 lines of " + (Folder / "record.jsonl").string() + " skipped\n";
  ASSERT_GE(r.Err.size(), count.size());
  EXPECT_EQ(r.Err.substr(r.Err.size() - count.size()), count) << r.Err;
}

// A data folder given that is none is not taken for an empty record.
TEST_F(RecordCli, DataFolderThatIsNoneIsRefused) {
  Write(kWrong + "\n");
  const std::filesystem::path missing = Folder / "fehlt", file = Folder / "record.jsonl";
  const struct {
    std::filesystem::path Data;
    std::string Reason;
  } cases[] = {{missing, "No such file or directory"}, {file, "Not a directory"}};
  for (const auto& c : cases) {
    for (const char* csv : {"", " --csv"}) {
      SCOPED_TRACE(c.Data.string() + csv);
      const TResult r = Record("--data '" + c.Data.string() + "'" + csv);
      EXPECT_EQ(r.Status, 2);
      EXPECT_EQ(r.Out, "");
      EXPECT_EQ(r.Err, "kalvora-term: no data folder " + c.Data.string() + ": " + c.Reason + "\n");
    }
  }
}

TEST_F(RecordCli, BadArguments) {
  EXPECT_EQ(Record("--json").Status, 2);
  EXPECT_EQ(Record("--data").Status, 2);
}

}  // namespace
