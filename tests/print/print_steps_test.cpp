/*
 * Runs PrintSteps on a fake printer channel and compares the order of channel operations, the
 * number of beeps and the message of an exception that gets out. Each table entry gives the
 * display lines and the failures to inject, together with what is expected. The channel logs each
 * call and throws where the entry says so. The expected rules are that a lone input/output error
 * after binding ends in one beep, that a facility error reaches the caller, and that a job once
 * opened gets a close attempt.
 */
#include "print/print_steps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kalvora {
namespace {

// kIo is thrown as TPrintIoError and kFacility as TPrintFacilityError; kNone throws nothing.
enum class TFault { kNone, kIo, kFacility };

// Where the scripted channel fails: the operation and, for writes, the 0-based write.
struct TFailure {
  std::string Op;  // "bind", "open", "write", "close"
  TFault Fault = TFault::kNone;
  // The heading counts too: writes 0 to 2 are blank line, heading, blank line, so 3 is the first
  // display line and 4 the second.
  int WriteIndex = 0;
};

// A channel that records every operation attempted and fails where the test says.
class TScriptedChannel : public TPrinterChannel {
 public:
  explicit TScriptedChannel(std::vector<TFailure> failures) : Failures(std::move(failures)) {}

  std::vector<std::string> Log;

  void Bind() override { Do("bind", "bind"); }
  void Open() override { Do("open", "open"); }
  void WriteLine(const std::string& line) override {
    // The count rises only after a write that did not throw, so during the call it is the index of
    // the write being tried.
    Do("write", "write:" + line);
    ++Writes;
  }
  void Close() override { Do("close", "close"); }

 private:
  // Logs before it throws, so a failed operation still appears in the expected logs, such as
  // "open" as the last entry when opening fails.
  void Do(const std::string& op, const std::string& entry) {
    Log.push_back(entry);
    for (const TFailure& f : Failures) {
      // The write index matters for writes only; the other operations fail on each call.
      if (f.Op != op || (op == "write" && f.WriteIndex != Writes)) continue;
      if (f.Fault == TFault::kIo) throw TPrintIoError("E/A-Fehler bei " + op);
      if (f.Fault == TFault::kFacility) throw TPrintFacilityError("Druckerfehler bei " + op);
    }
  }

  std::vector<TFailure> Failures;
  int Writes = 0;
};

struct TCase {
  const char* Name;
  std::vector<std::string> Lines;
  std::vector<TFailure> Failures;
  std::vector<std::string> Log;     // expected operations, in order
  int Beeps;                        // expected beeps
  // No value means that PrintSteps must return normally.
  std::optional<std::string> What;  // expected message of a propagating failure
};

// The operations before the first display line. It has to stand above kCases, whose initialiser
// copies it: globals in one file are initialised from top to bottom.
const std::vector<std::string> kHead = {"bind", "open",
                                        "write:", "write:Termvereinfachung:", "write:"};

// Takes the first list by value, so extending it leaves kHead unchanged for the next entry.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<TCase> kCases = {
    {"EmptyDisplayPrintsThreeLines", {}, {}, Concat(kHead, {"close"}), 0, std::nullopt},
    {"TwoStepsFollowTheHeadingInOrder",
     {"(2+3)*4", "5*4"},
     {},
     Concat(kHead, {"write:(2+3)*4", "write:5*4", "close"}),
     0,
     std::nullopt},
    {"EveryOtherLineIsPrintedVerbatim",
     {"7/2", "Division geht nicht auf!", "Rest wird weggelassen!", "", "  Größe ändern: ß  ",
      "Fehler an Position 3"},
     {},
     Concat(kHead, {"write:7/2", "write:Division geht nicht auf!", "write:Rest wird weggelassen!",
                    "write:", "write:  Größe ändern: ß  ", "write:Fehler an Position 3", "close"}),
     0,
     std::nullopt},
    {"OpenIoErrorWritesAndClosesNothing",
     {"1+1"},
     {{"open", TFault::kIo}},
     {"bind", "open"},
     1,
     std::nullopt},
    {"HeadingWriteIoErrorClosesTheJob",
     {"1+1"},
     {{"write", TFault::kIo, 0}},
     {"bind", "open", "write:", "close"},
     1,
     std::nullopt},
    {"WriteIoErrorInTheMiddleStopsWritingAndCloses",
     {"a", "b", "c"},
     {{"write", TFault::kIo, 4}},
     Concat(kHead, {"write:a", "write:b", "close"}),
     1,
     std::nullopt},
    {"CloseIoErrorAfterTheWholeDocumentBeepsOnce",
     {"a"},
     {{"close", TFault::kIo}},
     Concat(kHead, {"write:a", "close"}),
     1,
     std::nullopt},
    {"WriteAndCloseIoErrorsStillBeepOnce",
     {"a", "b"},
     {{"write", TFault::kIo, 3}, {"close", TFault::kIo}},
     Concat(kHead, {"write:a", "close"}),
     1,
     std::nullopt},
    {"FacilityErrorOnOpenPropagatesWithoutClose",
     {"a"},
     {{"open", TFault::kFacility}},
     {"bind", "open"},
     0,
     "Druckerfehler bei open"},
    {"FacilityErrorAfterOpenClosesFirst",
     {"a", "b"},
     {{"write", TFault::kFacility, 4}},
     Concat(kHead, {"write:a", "write:b", "close"}),
     0,
     "Druckerfehler bei write"},
    {"FailingCloseDoesNotReplaceTheFailureReported",
     {"a"},
     {{"write", TFault::kFacility, 1}, {"close", TFault::kIo}},
     {"bind", "open", "write:", "write:Termvereinfachung:", "close"},
     0,
     "Druckerfehler bei write"},
    {"FacilityErrorOnClosePropagates",
     {"a"},
     {{"close", TFault::kFacility}},
     Concat(kHead, {"write:a", "close"}),
     0,
     "Druckerfehler bei close"},
    // Binding lies outside the caught region: even its input/output error propagates.
    {"BindFailureOfAnyKindPropagates",
     {"a"},
     {{"bind", TFault::kIo}},
     {"bind"},
     0,
     "E/A-Fehler bei bind"},
};

class PrintStepsTest : public testing::TestWithParam<TCase> {};

TEST_P(PrintStepsTest, WritesClosesAndBeepsAsExpected) {
  const TCase& c = GetParam();
  TScriptedChannel channel(c.Failures);
  // A copy to compare with afterwards: printing must not alter the caller's lines.
  const std::vector<std::string> linesBefore = c.Lines;
  int beeps = 0;
  std::optional<std::string> what;
  // An escaping exception is part of the expected result in some cases, so it is caught and its
  // text compared.
  try {
    PrintSteps(channel, c.Lines, [&] { ++beeps; });
  } catch (const std::exception& e) {
    what = e.what();
  }
  EXPECT_EQ(channel.Log, c.Log);
  EXPECT_EQ(beeps, c.Beeps);
  EXPECT_EQ(what, c.What);
  EXPECT_EQ(c.Lines, linesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintStepsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique.
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace kalvora
