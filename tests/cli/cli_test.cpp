// kalvora-term as outside scripts see it: arguments, standard input, JSON and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/term_engine.h"
#include "practice/tasks.h"
#include "worked_blocks.h"
#include "worked_clicks.h"

namespace {

using nlohmann::json;

// Status keeps -1 until a run has ended normally, and Invoke also sets it when the process was
// ended by a signal. The tests expect 0, 1 or 2, so -1 matches none of them.
struct TResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Puts arg in single quotes, where the shell takes each character literally, so the * of 2*3 is
// not expanded and an empty argument still arrives as one.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes: the quoting is closed, an escaped quote
      // added, and the quoting opened again. The argument a'b becomes 'a'\''b'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// Runs kalvora-term with args, feeding input to its standard input.
TResult Invoke(const std::vector<std::string>& args, const std::string& input = "") {
  // CTest runs the cases as parallel processes: each invocation gets files of its own.
  static int calls = 0;
  // The process id separates parallel test processes, and the counter separates the calls within
  // one process, such as the two Invoke calls in a single expectation.
  const std::string base = ::testing::TempDir() + "/kalvora_cli_" + std::to_string(getpid()) + "_" +
                           std::to_string(++calls);
  const std::string in = base + ".in", out = base + ".out", err = base + ".err";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command opens it. Binary mode keeps carriage returns and bytes that are not
  // UTF-8 as the test gave them.
  std::ofstream(in, std::ios::binary) << input;
  std::string command = Quote(KALVORA_TERM);
  for (const std::string& a : args)
    command += " " + Quote(a);
  // Standard input is redirected even when input is empty, so a command that reads it meets the
  // end of the file at once instead of waiting for a terminal.
  command += " <" + in + " >" + out + " 2>" + err;
  // std::system waits for the command, so both output files are complete when they are read below.
  // It returns a wait status, not the exit code, hence the macros.
  const int raw = std::system(command.c_str());
  TResult r;
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::stringstream o, e;
  // Streaming an empty file's buffer sets the fail bit of o or e. That does no harm here: each
  // takes one insertion, and str() then gives the empty string.
  o << std::ifstream(out, std::ios::binary).rdbuf();
  e << std::ifstream(err, std::ios::binary).rdbuf();
  r.Out = o.str();
  r.Err = e.str();
  // The contents are already copied into r, so the files can go before the caller looks at the
  // result.
  for (const std::string& f : {in, out, err})
    std::remove(f.c_str());
  return r;
}

// Parses one JSON value per line. A last line without a line end counts too, and empty text gives
// an empty vector. A blank or malformed line makes json::parse throw, which fails the calling
// test, so stray output cannot slip through.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(json::parse(line));
  return lines;
}

// Compares the raw text rather than parsed JSON, so the order of the keys, the missing spaces and
// the closing line end are fixed as well. The code has two hex digits per byte: 48 digits for a
// code_length of 24.
TEST(Cli, CompilePrintsKindPositionLengthCodeAndListing) {
  const TResult r = Invoke({"compile", "2+3*4-5"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "{\"kind\":0,\"error_pos\":0,\"code_length\":24,"
            "\"code\":\"020200000002030000000204000000050302050000000409\","
            "\"listing\":[\"Push\",\"2\",\"Push\",\"3\",\"Push\",\"4\",\"*\",\"+\",\"Push\","
            "\"5\",\"-\",\"Stop\"]}\n");
}

// In these cases the "--" lets -x arrive as a term instead of an option, and a variable named abs
// takes precedence over the function of that name. A full code area still reports the whole length
// and listing: with a capacity of 7, 1+2 shows 7 bytes as 14 digits, but code_length is 12 and the
// listing runs to Stop.
TEST(Cli, CompileOptions) {
  struct TCase {
    std::vector<std::string> Args;
    kalvora::TCompileError Kind;
    int Pos, Length;
    std::string Code;
    std::vector<std::string> Listing;
  } cases[] = {
      {{"compile", "--", "-x"},
       kalvora::TCompileError::None,
       0,
       3,
       "000809",
       {"LoadVar1", "-", "Stop"}},
      {{"compile", "--var1", "", "+5"},
       kalvora::TCompileError::None,
       0,
       8,
       "0002050000000309",
       {"LoadVar1", "Push", "5", "+", "Stop"}},
      {{"compile", "--var1", "abs", "--var2", "x", "abs*x"},
       kalvora::TCompileError::None,
       0,
       4,
       "00010509",
       {"LoadVar1", "LoadVar2", "*", "Stop"}},
      // Only the bytes that fit the code area are shown, from a zero-filled area.
      {{"compile", "--capacity", "7", "1+2"},
       kalvora::TCompileError::CodeFull,
       3,
       12,
       "02010000000200",
       {"Push", "1", "Push", "2", "+", "Stop"}},
      {{"compile", "--capacity", "0", "x"},
       kalvora::TCompileError::CodeFull,
       2,
       2,
       "",
       {"LoadVar1", "Stop"}},
  };
  for (const TCase& c : cases) {
    // The term is the last argument in each case, so it names the case in a failure message.
    SCOPED_TRACE(c.Args.back());
    const TResult r = Invoke(c.Args);
    // A term that does not compile gives status 1 but still prints its object, which is why the
    // fields below are checked for both outcomes. The assertion ends the whole test at the first
    // wrong status and shows what the command wrote to standard error.
    ASSERT_EQ(r.Status, c.Kind == kalvora::TCompileError::None ? 0 : 1) << r.Err;
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["kind"], static_cast<int>(c.Kind));
    EXPECT_EQ(j["error_pos"], c.Pos);
    EXPECT_EQ(j["code_length"], c.Length);
    EXPECT_EQ(j["code"], c.Code);
    EXPECT_EQ(j["listing"], json(c.Listing));
  }
}

// The object has one of three forms: value, error for a fault while running, or kind with
// error_pos for a term that does not compile. Addition wraps around, so 2147483647+1 gives
// -2147483648, while dividing -2147483648 by -1 is an error. 5/x without --x divides by zero, so x
// counts as 0 there. The "Integerüberlauf" literal is split because the b after \xBC would
// otherwise be read as a further hex digit.
TEST(Cli, RunGivesTheValueTheErrorOrTheCompileError) {
  struct TCase {
    std::vector<std::string> Args;
    // The exact text, line end included, not a parsed object.
    std::string Out;
    int Status;
  } cases[] = {
      {{"run", "2*3+4*5"}, "{\"value\":26}\n", 0},
      {{"run", "--x", "1", "--y", "2", "x+y*2"}, "{\"value\":5}\n", 0},
      {{"run", "2147483647+1"}, "{\"value\":-2147483648}\n", 0},
      {{"run", "5/x"}, "{\"error\":\"Division durch Null\"}\n", 1},
      {{"run", "--x=-2147483648", "x/(0-1)"},
       "{\"error\":\"Integer\xC3\xBC"
       "berlauf\"}\n",
       1},
      {{"run", "2+"}, "{\"kind\":6,\"error_pos\":3}\n", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const TResult r = Invoke(c.Args);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Status, c.Status);
  }
}

TEST(Cli, StandardInputGivesOneObjectPerLine) {
  // Four terms: 1+1, then 2* with a carriage return, an empty one, and 7/2 without a closing line
  // end. One failing term is enough for status 1, yet the terms after it are still answered.
  const TResult r = Invoke({"run", "-"}, "1+1\n2*\r\n\n7/2");
  ASSERT_EQ(r.Status, 1);
  const std::vector<json> lines = JsonLines(r.Out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], json({{"value", 2}}));
  // Only the "\n" is removed: the carriage return is part of the term.
  EXPECT_EQ(lines[1], json({{"kind", 4}, {"error_pos", 3}}));
  // An empty line is a term of its own and not skipped: it gives an error at position 1, so the
  // answers stay in step with the input lines.
  EXPECT_EQ(lines[2], json({{"kind", 6}, {"error_pos", 1}}));
  // Division drops the remainder: 7/2 gives 3.
  EXPECT_EQ(lines[3], json({{"value", 3}}));
}

TEST(Cli, StepsAsJsonRecordEveryClick) {
  const TResult r = Invoke({"steps", "--json", "7-10"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The raw string needs the delimiter j because the text contains )" after (-3), which would end
  // a plain raw string early. Parsing both sides makes the comparison independent of key order and
  // spacing.
  const json want = json::parse(R"j({"term":"7-10","clicks":[
      {"lines":["7-10"],"eTerm":"(-3)","eWert":"-3","enabled":true,"beeps":0,"message":null},
      {"lines":["-3"],"eTerm":"(-3)","eWert":"-3","enabled":false,"beeps":0,"message":null}]})j");
  EXPECT_EQ(json::parse(r.Out), want);
}

// The term 0x10+1+x takes two clicks, one to reach 17+x and one that changes nothing. 1/x cannot
// be reduced, so its first click is already the last, and that is no failure. 2+ fails with status
// 1 although no message is shown.
TEST(Cli, StepsEndAtAFixedPointAnErrorLineOrAMessage) {
  struct TCase {
    std::string Term;
    int Clicks;
    int Status;
    // Empty stands for a message of null in the JSON.
    std::string LastMessage;
  } cases[] = {
      {"0x10+1+x", 2, 0, ""},  // «17+x» stays «17+x»
      {"2*3+5/0", 1, 1, "Division durch Null"},
      {"2+", 1, 1, ""},
      {"1/x", 1, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Term);
    const TResult r = Invoke({"steps", "--json", c.Term});
    EXPECT_EQ(r.Status, c.Status);
    const json j = json::parse(r.Out);
    // Stops here on a wrong count, so back() below is not called on an empty array.
    ASSERT_EQ(j["clicks"].size(), static_cast<size_t>(c.Clicks));
    const json& last = j["clicks"].back();
    if (c.LastMessage.empty()) {
      EXPECT_TRUE(last["message"].is_null());
    } else {
      EXPECT_EQ(last["message"], c.LastMessage);
    }
  }
}

TEST(Cli, StepsForPeoplePrintTheDisplayAndTheMessageOnStderr) {
  // Both products are worked out in the same step, so 2*3+4*5 goes straight to 6+20.
  const TResult ok = Invoke({"steps", "2*3+4*5"});
  EXPECT_EQ(ok.Status, 0);
  EXPECT_EQ(ok.Out, "2*3+4*5\n6+20\n26\n");
  // 6/4 leaves a remainder, which adds the two lines of notice, and 1/0 then ends the steps. The
  // notice alone goes to standard output, the error to both streams.
  const TResult fault = Invoke({"steps", "6/4+1/0"});
  EXPECT_EQ(fault.Status, 1);
  // The message box's text stands with the lines too, so that a solutions file says why.
  EXPECT_EQ(fault.Out,
            "6/4+1/0\nDivision geht nicht auf!\nRest wird weggelassen!\n"
            "Fehler: Division durch Null\n");
  EXPECT_EQ(fault.Err, "Fehler: Division durch Null\n");
  // Several terms: an empty line between one term's lines and the next.
  const TResult several = Invoke({"steps", "-"}, "2*3\n5/0\n7\n");
  // The failing 5/0 in the middle sets the status for the whole run but does not keep 7 from being
  // shown.
  EXPECT_EQ(several.Status, 1);
  EXPECT_EQ(several.Out, "2*3\n6\n\n5/0\nFehler: Division durch Null\n\n7\n");
}

TEST(Cli, TextsThatAreNotUtf8AreWrittenByteForByte) {
  // Each line is judged by itself: the lone byte E4 of the first line does not change how the
  // valid pair C3 A4 of the second is read. Both come out as the same letter.
  const TResult r = Invoke({"steps", "--json", "-"}, std::string("1+\xE4\n2+\xC3\xA4\n"));
  const std::vector<json> lines = JsonLines(r.Out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["term"], "1+\xC3\xA4");  // the byte E4 as U+00E4
  EXPECT_EQ(lines[1]["term"], "2+\xC3\xA4");  // valid UTF-8 as it is
  EXPECT_EQ(lines[0]["clicks"][0]["lines"][0], "1+\xC3\xA4");
}

// Several cases lie just past a limit: levels 0 and 4 around the range 1 to 3, a count of 0, and
// the seed 18446744073709551616, which is 2^64 and one more than 64 unsigned bits hold. Others
// lack a term, have one too many or name an unknown command. Standard output must stay empty, so a
// script cannot take a message for a result.
TEST(Cli, BadArgumentsGiveOneLineOnStderrAndStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"compile"},
      {"compile", "--capacity", "1025", "1"},
      {"compile", "--capacity", "-1", "1"},
      {"run", "--x", "9999999999", "1"},
      {"run", "--x", "abc", "1"},
      {"frobnicate", "1"},
      {"steps", "1", "2"},
      {"task", "--level", "0"},
      {"task", "--level", "4"},
      {"task", "--count", "0"},
      {"task", "--seed", "-1"},
      {"task", "--seed", "18446744073709551616"},
      {"task", "1"},
      {"check"},
  };
  for (const auto& args : cases) {
    const TResult r = Invoke(args);
    // The label guards against the case without arguments, where args[0] would not exist.
    EXPECT_EQ(r.Status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_TRUE(r.Out.empty());
    // Needed before the next check: for an empty string, find gives npos and size() - 1 wraps
    // around to the same value, so the comparison would hold with no message at all.
    ASSERT_FALSE(r.Err.empty());
    // The first line end is also the last character, so there is exactly one line and it is
    // closed.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
}

TEST(Cli, HelpAndVersion) {
  const TResult help = Invoke({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("compile"), std::string::npos);
  // Named as the program, not by the path it was started from.
  EXPECT_NE(help.Out.find("Usage: kalvora-term "), std::string::npos) << help.Out;
  // The error kinds that compile and run report by number.
  for (int32_t k = 1; k <= 8; ++k) {
    // The number and its text must stand together with two spaces between them, so the help has to
    // change along with ErrorText.
    const std::string kind =
        std::to_string(k) + "  " + kalvora::ErrorText(static_cast<kalvora::TCompileError>(k));
    EXPECT_NE(help.Out.find(kind), std::string::npos) << kind;
  }
  const TResult version = Invoke({"--version"});
  EXPECT_EQ(version.Status, 0);
  // rfind with position 0 looks at the start alone, so this tests for a prefix.
  EXPECT_EQ(version.Out.rfind("kalvora-term ", 0), 0u);
}

// The clicks that `steps --json` makes are the worked clicks, up to where it stops.
TEST(Cli, StepsGiveTheWorkedClicks) {
  for (const kalvora::testing::TWorkedTerm& row : kalvora::testing::WorkedTerms()) {
    SCOPED_TRACE("term «" + row.Typed + "»");
    // The "--" keeps a term that begins with a minus from being read as an option.
    const TResult r = Invoke({"steps", "--json", "--", row.Typed});
    const json got = json::parse(r.Out)["clicks"];
    // This check and the next protect the indexing below: got.back() needs at least one click, and
    // row.Clicks[i] needs as many worked clicks as were printed. Fewer printed clicks are
    // accepted, since the command may stop before the worked list ends.
    ASSERT_FALSE(got.empty());
    ASSERT_LE(got.size(), row.Clicks.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("click " + std::to_string(i + 1));
      const kalvora::testing::TWorkedClick& want = row.Clicks[i];
      EXPECT_EQ(got[i]["lines"], json(want.Lines));
      EXPECT_EQ(got[i]["eTerm"], want.Term);
      EXPECT_EQ(got[i]["eWert"], want.Value);
      EXPECT_EQ(got[i]["enabled"], want.Enabled);
      EXPECT_EQ(got[i]["beeps"], want.Beeps);
      // A worked click without a message corresponds to null, not to an empty string.
      EXPECT_EQ(got[i]["message"], want.Message ? json(*want.Message) : json(nullptr));
    }
    // It stops at the first click that disables the button, shows a message, or changes
    // nothing.
    const json& last = got.back();
    // Nothing changed when the last eTerm equals that of the click before, or the typed term if
    // there was one click. The size test also keeps got.size() - 2 from wrapping around.
    const bool stopped =
        !last["enabled"].get<bool>() || !last["message"].is_null() ||
        last["eTerm"] == (got.size() > 1 ? got[got.size() - 2]["eTerm"] : json(row.Typed));
    EXPECT_TRUE(stopped);
    // Status 1 needs a message or a disabled button whose last line begins with "Fehler im Term!".
    // A disabled button alone is no failure: 7-10 ends disabled at -3 with status 0.
    EXPECT_EQ(r.Status,
              !last["message"].is_null() ||
                      (!last["enabled"].get<bool>() && !last["lines"].empty() &&
                       last["lines"].back().get<std::string>().rfind("Fehler im Term!", 0) == 0)
                  ? 1
                  : 0);
  }
}

// Through standard input, compile and run give for each term exactly what the engine gives.
TEST(Cli, CompileAndRunAgreeWithTheEngineTermForTerm) {
  // Includes terms that fail to compile, terms that fail while running, the limits of 32-bit
  // numbers, and two terms of 255 and 256 characters. None contains a line end, so term i is line
  // i of the input and of both outputs.
  std::vector<std::string> terms = {"2+3*4-5",
                                    "8-4-2",
                                    "8/4/2",
                                    "(((1)))",
                                    "x",
                                    "X*Y",
                                    "-x*2",
                                    "-2*3",
                                    "5--3",
                                    "ABS(-3)",
                                    "abs(x)",
                                    "-ABS(3)",
                                    "-(2+3)",
                                    "2*-(-7)",
                                    "0x1F",
                                    "0xFFFFFFFF",
                                    "-2147483648",
                                    "1/0",
                                    "",
                                    "2+",
                                    "()",
                                    "2*)",
                                    "(2",
                                    "(2(",
                                    "(2+3",
                                    "2)",
                                    "(2))",
                                    "2 3",
                                    " 2",
                                    "2(",
                                    "x(",
                                    "2x",
                                    "ABS5",
                                    "ABS",
                                    "ABSX",
                                    "SIN(1)",
                                    "+5",
                                    "2**3",
                                    "-",
                                    "--5",
                                    "$1F",
                                    "0x",
                                    "99999999999",
                                    "2147483648",
                                    "0-2147483648",
                                    "-2147483649",
                                    "21474836490",
                                    "0x123456789",
                                    "2*3+4*5",
                                    "x*2*3",
                                    "x+y*2",
                                    "x-y",
                                    "-7/2",
                                    "(0-7)/(0-2)",
                                    "2147483647+1",
                                    "x*y",
                                    "-x",
                                    "5/x",
                                    "x/(0-1)",
                                    "9",
                                    std::string(254, '0') + "7",
                                    std::string(255, '0') + "7"};
  // Both strings start with one operand and the loops add 170 and 512 more. A number takes 5 bytes
  // of code, a variable or an operator 1, and Stop 1. So 170 ones need 850+169+1 = 1020 bytes and
  // 171 need 1026, while 512 factors need 512+511+1 = 1024 and 513 need 1026.
  std::string ones = "1", xs = "x";
  for (int i = 1; i < 171; ++i)
    ones += "+1";
  for (int i = 1; i < 513; ++i)
    xs += "*x";
  // Dropping the last two characters removes one operator with its operand.
  terms.push_back(ones.substr(0, ones.size() - 2));  // 170 ones
  terms.push_back(ones);                             // 171 ones
  terms.push_back(xs.substr(0, xs.size() - 2));      // 512 factors
  terms.push_back(xs);                               // 513 factors
  std::string input;
  for (const std::string& t : terms)
    input += t + "\n";

  const std::vector<json> compiled = JsonLines(Invoke({"compile", "-"}, input).Out);
  // The -2 after --y is taken as its value, and the single "-" at the end selects standard input.
  // These values must match the arguments of RunCode below.
  const std::vector<json> ran = JsonLines(Invoke({"run", "--x", "5", "--y", "-2", "-"}, input).Out);
  // The sizes must agree before the loop pairs answers with terms by index; one skipped or extra
  // line would shift all that follow.
  ASSERT_EQ(compiled.size(), terms.size());
  ASSERT_EQ(ran.size(), terms.size());
  for (size_t i = 0; i < terms.size(); ++i) {
    SCOPED_TRACE("term «" + terms[i] + "»");
    // Fresh variables for each term, so no code, listing or error of the previous term can enter
    // the expected object.
    kalvora::TEngineVars vars;
    kalvora::Compile(terms[i], "x", "y", vars);
    const auto kind = static_cast<int32_t>(vars.ErrorKind);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string code;
    // CodeLength goes on counting when the code no longer fits, so it can exceed the buffer; the
    // minimum keeps the loop inside it.
    for (int32_t b = 0; b < std::min(vars.CodeLength, kalvora::kCodeCapacity); ++b) {
      // High half first, then the low half: the byte 0x1F becomes "1f".
      code += kHex[vars.CodeBuffer[static_cast<size_t>(b)] >> 4];
      code += kHex[vars.CodeBuffer[static_cast<size_t>(b)] & 0xF];
    }
    json listing = json::array();
    for (const auto& entry : vars.Listing.Entries)
      listing.push_back(entry.Text);
    EXPECT_EQ(compiled[i], json({{"kind", kind},
                                 {"error_pos", vars.ErrorPos},
                                 {"code_length", vars.CodeLength},
                                 {"code", code},
                                 {"listing", listing}}));
    // A term that does not compile gives the same kind and position from run as from compile, but
    // without the code fields. Its code is not executed here.
    if (vars.ErrorKind != kalvora::TCompileError::None) {
      EXPECT_EQ(ran[i], json({{"kind", kind}, {"error_pos", vars.ErrorPos}}));
      continue;
    }
    // RunCode throws for a fault such as 1/0 before the comparison takes place, and the handler
    // then expects the exception's text as the error.
    try {
      EXPECT_EQ(ran[i], json({{"value", kalvora::RunCode(vars.CodeBuffer, 5, -2)}}));
    } catch (const kalvora::TEngineError& e) {
      EXPECT_EQ(ran[i], json({{"error", e.what()}}));
    }
  }
}

// --- Practice: task and check -----------------------------------------------------------

// The object `check` prints for a worked block.
json WorkedBlockJson(const kalvora::testing::TWorkedBlock& block) {
  json verdicts = json::array();
  for (size_t i = 0; i < block.Lines.size(); ++i) {
    const kalvora::testing::TWorkedLine& line = block.Lines[i];
    // Lines are numbered from 1 within their block. Right lines carry these two fields and nothing
    // more.
    json v = {{"line", i + 1}, {"kind", kalvora::KindName(line.Kind)}};
    if (line.Kind == kalvora::TLineKind::Wrong) {
      v["reason"] = kalvora::ReasonName(line.Reason);
      v["message"] = line.Message;
      if (line.Reason == kalvora::TWrongReason::Value) {
        v["operation"] = line.Operation;
        v["expected"] = line.Expected;
        v["given"] = line.Given;
      }
      // An order mistake without a rule has neither operation nor rule, just the reason and the
      // message.
      if (line.Reason == kalvora::TWrongReason::Order && !line.Rule.empty()) {
        v["operation"] = line.Operation;
        v["rule"] = line.Rule;
      }
      if (line.Reason == kalvora::TWrongReason::Sign) v["operation"] = line.Operation;
    }
    verdicts.push_back(v);
  }
  // An empty Result marks a block that is not finished: finished is then false and result null,
  // not an empty string.
  return {{"verdicts", verdicts},
          {"finished", !block.Result.empty()},
          {"result", block.Result.empty() ? json(nullptr) : json(block.Result)}};
}

// Predicts the exit status of check for one block: a single wrong line makes it 1, while an
// unfinished block without one gives 0.
bool HasWrongLine(const kalvora::testing::TWorkedBlock& block) {
  for (const kalvora::testing::TWorkedLine& line : block.Lines) {
    if (line.Kind == kalvora::TLineKind::Wrong) return true;
  }
  return false;
}

// Every worked block through standard input, one object per block; and each block given as
// arguments.
TEST(Cli, CheckJudgesTheWorkedBlocks) {
  // The blank line after each block separates it from the next, so its lines are not judged as a
  // continuation of the block before.
  std::string input;
  for (const kalvora::testing::TWorkedBlock& block : kalvora::testing::WorkedBlocks()) {
    for (const kalvora::testing::TWorkedLine& line : block.Lines)
      input += line.Text + "\n";
    input += "\n";
  }
  const TResult all = Invoke({"check", "-"}, input);
  EXPECT_EQ(all.Status, 1);
  const std::vector<json> objects = JsonLines(all.Out);
  // Without equal sizes the loop would compare objects with the wrong blocks.
  ASSERT_EQ(objects.size(), kalvora::testing::WorkedBlocks().size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const kalvora::testing::TWorkedBlock& block = kalvora::testing::WorkedBlocks()[i];
    SCOPED_TRACE("block «" + block.Lines.front().Text + "»");
    EXPECT_EQ(objects[i], WorkedBlockJson(block));

    // The same lines given as arguments form one block and must give the same object as through
    // standard input. The "--" admits lines that begin with a minus.
    std::vector<std::string> args = {"check", "--"};
    for (const kalvora::testing::TWorkedLine& line : block.Lines)
      args.push_back(line.Text);
    const TResult one = Invoke(args);
    EXPECT_EQ(one.Status, HasWrongLine(block) ? 1 : 0);
    ASSERT_EQ(std::count(one.Out.begin(), one.Out.end(), '\n'), 1) << one.Out;
    EXPECT_EQ(json::parse(one.Out), WorkedBlockJson(block));
  }
}

TEST(Cli, CheckKeepsTheByteRulesAndTheExactForm) {
  // The products of 2*3+4*5 are 6 and 20, so 6+25 has the second one wrong, and the verdict names
  // 4*5 with 20 and 25.
  const TResult r = Invoke({"check", "2*3+4*5", "6+25"});
  EXPECT_EQ(r.Out,
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"wrong\","
            "\"reason\":\"value\",\"message\":\"4*5 ergibt nicht 25. Rechne noch einmal "
            "nach.\",\"operation\":\"4*5\","
            "\"expected\":20,\"given\":25}],\"finished\":false,\"result\":null}\n");
  // A sign slip beside a variable quotes the line above as typed: its school signs as UTF-8,
  // no brackets of the step's own.
  const TResult sign = Invoke({"check", "--", "−x·2", "x·2"});
  EXPECT_EQ(sign.Status, 1);
  EXPECT_EQ(sign.Out,
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"wrong\","
            "\"reason\":\"sign\",\"message\":\"Achte auf das Vorzeichen bei −x·2.\","
            "\"operation\":\"−x·2\"}],\"finished\":false,\"result\":null}\n");
  // A line that is not UTF-8 is no term; nothing of it reaches the output unescaped.
  const TResult latin1 = Invoke({"check", "-"}, "2+\xE4\n\n\n");
  EXPECT_EQ(latin1.Status, 1);
  // Parsing the whole output also shows that the additional blank lines made no further block,
  // since a second object would make json::parse throw.
  EXPECT_EQ(json::parse(latin1.Out)["verdicts"][0]["reason"], "not-a-term");
  // No block at all: nothing to print, nothing wrong.
  const TResult empty = Invoke({"check", "-"}, "\n  \n");
  // Lines that are empty or hold just spaces do not begin a block, so there is no verdict that
  // could raise the status.
  EXPECT_EQ(empty.Status, 0);
  EXPECT_EQ(empty.Out, "");
}

// An early pair is printed with its rule; a file with a byte-order mark and Windows line
// ends reads as the same lines without them.
TEST(Cli, CheckNamesThePairAndReadsWindowsFiles) {
  // 10-1 comes from working out 3-2 first. From left to right, 10-3 is due and the next line would
  // be 7-2.
  const TResult order = Invoke({"check", "10-3-2", "10-1"});
  EXPECT_EQ(order.Status, 1);
  EXPECT_EQ(order.Out,
            "{\"verdicts\":[{\"line\":1,\"kind\":\"task\"},{\"line\":2,\"kind\":\"wrong\","
            "\"reason\":\"order\",\"message\":\"3-2 ist noch nicht an der Reihe: von links "
            "nach rechts.\",\"operation\":\"3-2\",\"rule\":\"von links nach rechts\"}],"
            "\"finished\":false,\"result\":null}\n");
  const std::string unix = "7+(-3)\n7-3\n4\n\n2*3+4*5\n6+25\n";
  std::string windows = "\xEF\xBB\xBF";
  // Turns each line end into a carriage return and line feed and copies the other bytes. The
  // separating blank line thus becomes "\r\n" and must still end the first block.
  for (const char c : unix)
    windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const TResult plain = Invoke({"check", "-"}, unix);
  const TResult fromWindows = Invoke({"check", "-"}, windows);
  EXPECT_EQ(fromWindows.Out, plain.Out);
  EXPECT_EQ(fromWindows.Status, plain.Status);
  const std::vector<json> objects = JsonLines(plain.Out);
  ASSERT_EQ(objects.size(), 2u);
  // 7-3 only writes 7+(-3) without the brackets and calculates nothing, so it counts as a rewrite
  // and not as a mistake.
  EXPECT_EQ(objects[0]["verdicts"][1]["kind"], "rewrite");
  EXPECT_EQ(objects[0]["result"], "4");
}

// The hint of every block, at the stage asked for: every field at every stage.
TEST(Cli, HintGivesTheStagesOfTheLastRightLine) {
  // Without --stage the message is that of the first stage: it names the operation and the rule
  // but not the result 63, which the values field gives all the same.
  const json first = json::parse(Invoke({"hint", "6+7*9+10"}).Out);
  EXPECT_EQ(first, json({{"line", 1},
                         {"term", "6+7*9+10"},
                         {"operations", {"7*9"}},
                         {"values", {63}},
                         {"rule", "Punkt vor Strich"},
                         {"next", "6+63+10"},
                         {"finished", false},
                         {"message", "Als Nächstes ist 7*9 an der Reihe: Punkt vor Strich."}}));
  EXPECT_EQ(json::parse(Invoke({"hint", "--stage", "2", "6+7*9+10"}).Out)["message"], "7*9 = 63");
  EXPECT_EQ(json::parse(Invoke({"hint", "--stage", "3", "6+7*9+10"}).Out)["message"],
            "So geht es weiter: 6+63+10");
  // The blocks have a wrong last line, a finished calculation and a first line that is no term. A
  // hint is no verdict, so the status stays 0 for all three.
  const TResult blocks = Invoke({"hint", "-"}, "2*3+4*5\n6+25\n\n3+4\n7\n\n2+\xC3\xA4\n");
  EXPECT_EQ(blocks.Status, 0);
  const std::vector<json> objects = JsonLines(blocks.Out);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["line"], 1) << "the line above the wrong one";
  // Both products may be done in the same step, so both are listed, and there is no rule that puts
  // one before the other.
  EXPECT_EQ(objects[0]["operations"], json({"2*3", "4*5"}));
  EXPECT_EQ(objects[0]["rule"], nullptr);
  EXPECT_EQ(objects[1]["finished"], true);
  // A finished block keeps its keys: operations is an empty array and next is null.
  EXPECT_EQ(objects[1]["operations"], json::array());
  EXPECT_EQ(objects[1]["next"], nullptr);
  EXPECT_EQ(objects[2]["line"], nullptr) << "no right line";
  EXPECT_EQ(Invoke({"hint", "--stage", "4", "1+2"}).Status, 2);
}

TEST(Cli, TaskPrintsTheGeneratorsTasks) {
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const TResult r =
        Invoke({"task", "--level", std::to_string(level), "--count", "20", "--seed", "4711"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // A new generator for each level, since each run of the command also starts from the seed. One
    // shared by the levels would go on from where the previous level ended.
    kalvora::TTaskGenerator generator(4711);
    std::string want;
    for (int i = 0; i < 20; ++i)
      want += generator.Next(level) + "\n";
    EXPECT_EQ(r.Out, want);
  }
  // Without options the command prints a single task with its line end.
  const std::string one = Invoke({"task"}).Out;
  EXPECT_EQ(one.find('\n'), one.size() - 1) << "one task";
  // Without a seed the tasks differ from run to run.
  EXPECT_NE(Invoke({"task", "--count", "5"}).Out, Invoke({"task", "--count", "5"}).Out);
}

}  // namespace
