// Engine and calculation-step benchmarks: Kalvora's compiler and stack machine side by side
// with muparser on the same terms, the step through its Qt-free interface, and counts of
// the heap allocations that RunCode and a step make.
//
// Prints one tab-separated row per figure on standard output (area, case, Kalvora,
// reference, ratio, target, met); ./bench merges them into its table. Google Benchmark's
// own options (--benchmark_filter, --benchmark_min_time, ...) are passed through.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_terms.h"
#include "check/check.h"
#include "engine/term_engine.h"
#include "practice/hint.h"
#include "step/calc_step.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// --- Counting allocator -------------------------------------------------------------------
// Every operator new of the process goes through here; the figures below read the counter
// around the calls they measure. The benchmarks run on one thread.

namespace {
size_t g_allocations = 0;
}

void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined into a caller of operator new, GCC takes their free() for a
// mismatch with it (-Wmismatched-new-delete), as the benchmarks registered in main grew.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace {

using namespace kalvora;
using namespace kalvora::bench;

// --- Controls for the step ------------------------------------------------------------------

// The window reduced to plain values. Unlike TPlainWindow it keeps what the step writes
// without allocating per line, so that the allocation counts are the step's own.
class TBenchControls final : public TStepControls {
 public:
  std::string Term;
  size_t Lines = 0;
  size_t ListingBytes = 0;
  int Beeps = 0;

  std::string TermText() override { return Term; }
  void SetTermText(const std::string& text) override { Term.assign(text); }
  void AppendStepLine(const std::string&) override { ++Lines; }
  void FocusSteps() override {}
  void SetStepEnabled(bool) override {}
  std::string Var1Name() override { return "x"; }
  std::string Var2Name() override { return "y"; }
  void SetValueText(const std::string&) override {}
  void AppendListing(const std::string& text) override { ListingBytes += text.size(); }
  void Beep() override { ++Beeps; }
};

void Click(TBenchControls& controls, TEngineVars& vars, const std::string& term) {
  controls.Term.assign(term);
  // How the click ended does not matter here: a fault is part of the click as the user
  // sees it.
  [[maybe_unused]] const TStepOutcome outcome = ClickStep(controls, vars);
}

// --- The engine, compiled and run -------------------------------------------------------------

// A fresh listing each time, as the step creates one before each compile.
int32_t CompileAndRun(const std::string& term, TCompileResult& c) {
  c.Listing = TListing{};
  Compile(term, "x", "y", c);
  if (c.ErrorPos != 0) std::abort();
  return RunCode(c.CodeBuffer, 0, 0);
}

void OursCompileRun(benchmark::State& state, const std::string& term) {
  TCompileResult c;
  for (auto _ : state)
    benchmark::DoNotOptimize(CompileAndRun(term, c));
}

void OursRun(benchmark::State& state, const std::string& term) {
  TCompileResult c;
  CompileAndRun(term, c);
  for (auto _ : state)
    benchmark::DoNotOptimize(RunCode(c.CodeBuffer, 0, 0));
}

// --- muparser ---------------------------------------------------------------------------------

struct TPeer {
  mu::Parser Parser;
  double X = 0;
  double Y = 0;
  explicit TPeer(bool optimise) {
    Parser.DefineVar("x", &X);
    Parser.DefineVar("y", &Y);
    Parser.EnableOptimizer(optimise);
  }
};

void PeerSetEval(benchmark::State& state, const std::string& term) {
  TPeer peer(true);
  for (auto _ : state) {
    peer.Parser.SetExpr(term);
    benchmark::DoNotOptimize(peer.Parser.Eval());
  }
}

void PeerEval(benchmark::State& state, const std::string& term, bool optimise) {
  TPeer peer(optimise);
  peer.Parser.SetExpr(term);
  peer.Parser.Eval();
  for (auto _ : state)
    benchmark::DoNotOptimize(peer.Parser.Eval());
}

// --- The step -----------------------------------------------------------------------------------

void Step(benchmark::State& state, const std::string& term) {
  TBenchControls controls;
  TEngineVars vars;
  for (auto _ : state)
    Click(controls, vars, term);
}

// --- The practice check -------------------------------------------------------------------------

struct TCheckBlock {
  std::string Label;
  std::vector<std::string> Lines;
};

// Blocks of lines of the term field's limit, each line a right step of the line before, so
// that every line is judged in full. The computed values are written with leading zeros,
// so that every line keeps the full length.
std::vector<TCheckBlock> CheckBlocks(int count) {
  TCheckBlock products{"8 lines of 1*1+1*1+..., one product more a line", {Paste("1*1+")}};
  TCheckBlock sums{"8 lines of 1+1+1+..., one sum a line", {Paste("1+")}};
  for (int k = 1; k < count; ++k) {
    std::string line = products.Lines.back();
    line.replace(line.find("1*1"), 3, "001");
    products.Lines.push_back(line);
    // The leading sum «0…0k+1» becomes «0…0(k+1)», two characters wider.
    std::string value = std::to_string(k + 1);
    value.insert(0, static_cast<size_t>(2 * k + 1) - value.size(), '0');
    sums.Lines.push_back(value + sums.Lines.front().substr(static_cast<size_t>(2 * k + 1)));
  }
  return {products, sums};
}

// Blocks of two lines of about a megabyte each: a chain of 250,000 operations, 300,000
// nested brackets and 200,000 nested negations, the second line a right step.
std::vector<TCheckBlock> MegabyteBlocks() {
  std::string chain;
  std::string chainStep;
  for (int i = 0; i < 125000; ++i) {
    chain += i ? "+123*45" : "123*45";
    chainStep += i ? "+5535" : "5535";
  }
  std::string negations;
  std::string negationsStep;
  for (int i = 0; i < 200000; ++i) {
    negations += "-(";
    negationsStep += "-(";
  }
  negations += "1+2" + std::string(200000, ')');
  negationsStep += "3" + std::string(200000, ')');
  return {
      {"2 lines of ~1 MB: a chain of 250,000 operations", {chain, chainStep}},
      {"2 lines of ~600 KB: 300,000 nested brackets",
       {std::string(300000, '(') + "1+2" + std::string(300000, ')'),
        std::string(300000, '(') + "3" + std::string(300000, ')')}},
      {"2 lines of ~600 KB: 200,000 nested negations", {negations, negationsStep}},
  };
}

// The peak memory of checking lines once, in a child process of its own (its baseline is
// this process's memory when it forks, so the figure is an upper bound); -1 when unknown.
double PeakCheckMegabytes(const std::vector<std::string>& lines) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    {
      TStepChecker checker;
      benchmark::DoNotOptimize(checker.CheckBlockAt(lines, 0, "x", "y"));
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long kilobytes = usage.ru_maxrss;
    const ssize_t written = ::write(pipe[1], &kilobytes, sizeof kilobytes);
    ::_exit(written == sizeof kilobytes ? 0 : 1);
  }
  ::close(pipe[1]);
  long kilobytes = -1;
  const bool read = child > 0 && ::read(pipe[0], &kilobytes, sizeof kilobytes) == sizeof kilobytes;
  ::close(pipe[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return read ? static_cast<double>(kilobytes) / 1024.0 : -1;
}

// A window keeps its checker; the first check of a fresh one also claims its memory.
void Check(benchmark::State& state, const std::vector<std::string>& lines, bool kept) {
  TStepChecker checker;
  const TBlockCheck check = checker.CheckBlockAt(lines, 0, "x", "y");
  if (check.FirstWrong || check.Verdicts.size() != lines.size()) {
    std::fprintf(stderr, "check benchmark: the block is not judged right: %s\n",
                 check.Message.c_str());
    std::abort();
  }
  for (auto _ : state) {
    if (kept) {
      benchmark::DoNotOptimize(checker.CheckBlockAt(lines, 0, "x", "y"));
    } else {
      benchmark::DoNotOptimize(CheckBlockAt(lines, 0, "x", "y"));
    }
  }
}

// A block checked by a fresh checker each time; registered as a function, not a lambda.
void CheckFresh(benchmark::State& state, const std::vector<std::string>& lines) {
  Check(state, lines, false);
}

// The rules of the check beyond a step, each on a block of two long lines whose second is
// judged by that rule: an early pair next to a product, a sign turned, an early pair of a
// sum whose value changed, a wrong value and the answer only.
struct TRuleBlock {
  std::string Label;
  std::vector<std::string> Lines;
  TLineKind Kind;
  TWrongReason Reason;
};

std::vector<TRuleBlock> RuleBlocks() {
  const auto repeated = [](const std::string& item, int count, const std::string& between) {
    std::string text = item;
    for (int i = 1; i < count; ++i)
      text += between + item;
    return text;
  };
  const std::string sums = repeated("7", 250001, "+");
  std::string sumsEarly = sums;
  sumsEarly.replace(sumsEarly.size() - 3, 3, "15");
  const std::string point = sums + "*7";
  const std::string pointEarly = sums.substr(0, sums.size() - 3) + "14*7";
  const std::string signs = repeated("12+34", 2000, "+");  // about 8,000 nodes
  const std::string signTurned = signs.substr(0, signs.size() - 3) + "-34";
  const std::string chain = repeated("123*45", 125000, "+");
  std::string chainWrong = repeated("5535", 125000, "+");
  chainWrong.replace(chainWrong.size() - 4, 4, "5536");
  return {
      {"Punkt vor Strich: ~1 MB, the last pair early",
       {point, pointEarly},
       TLineKind::Wrong,
       TWrongReason::Order},
      {"sign: ~20 KB, 8,000 nodes, one sign turned",
       {signs, signTurned},
       TLineKind::Wrong,
       TWrongReason::Sign},
      {"von links nach rechts: ~1 MB, the last pair early",
       {sums, sumsEarly},
       TLineKind::Wrong,
       TWrongReason::Order},
      {"value: ~1 MB, the last product wrong",
       {chain, chainWrong},
       TLineKind::Wrong,
       TWrongReason::Value},
      {"ahead: ~1 MB, the answer only",
       {chain, std::to_string(125000LL * 5535)},
       TLineKind::Ahead,
       TWrongReason::None},
  };
}

void CheckRule(benchmark::State& state, const TRuleBlock& block) {
  TStepChecker checker;
  const TBlockCheck check = checker.CheckBlockAt(block.Lines, 0, "x", "y");
  if (check.Verdicts.size() != 2 || check.Verdicts[1].Kind != block.Kind ||
      check.Verdicts[1].Reason != block.Reason) {
    std::fprintf(stderr, "check benchmark: «%s» is not judged by its rule: %s\n",
                 block.Label.c_str(), check.Message.c_str());
    std::abort();
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(checker.CheckBlockAt(block.Lines, 0, "x", "y"));
}

// The hint of "&Tipp" on a one-line block, stage 3 (every field is made at every stage).
void Hint(benchmark::State& state, const std::string& line) {
  const std::vector<std::string> lines = {line};
  for (auto _ : state)
    benchmark::DoNotOptimize(HintAt(lines, {}, 0, 3, "x", "y"));
}

// --- Collecting the figures ---------------------------------------------------------------------

// Keeps the median CPU time per iteration, in nanoseconds, of each benchmark.
class TCollector final : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, double> Nanoseconds;

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      const double ns =
          run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Nanoseconds[run.run_name.function_name] = ns;
      std::fputc('.', stderr);
    }
  }
  void Finalize() override { std::fputc('\n', stderr); }

  double Get(const std::string& name) const {
    const auto it = Nanoseconds.find(name);
    return it == Nanoseconds.end() ? -1 : it->second;
  }
};

std::string Duration(double ns) {
  char text[32];
  if (ns < 0) return "-";
  if (ns < 1e3) {
    std::snprintf(text, sizeof text, "%.0f ns", ns);
  } else if (ns < 1e6) {
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  }
  return text;
}

std::string Ratio(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", value);
  return text;
}

void Row(const std::string& area, const std::string& label, const std::string& ours,
         const std::string& peer, const std::string& ratio, const std::string& target, bool met) {
  std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", area.c_str(), label.c_str(), ours.c_str(),
              peer.c_str(), ratio.c_str(), target.c_str(), met ? "yes" : "NO");
}

void Register(const std::string& name, void (*fn)(benchmark::State&, const std::string&),
              const std::string& term) {
  benchmark::RegisterBenchmark(name.c_str(), fn, term)->Repetitions(3)->ReportAggregatesOnly(true);
}

// --- Allocation counts ------------------------------------------------------------------------

// Heap allocations of one RunCode, the largest over all terms.
size_t RunCodeAllocations(const std::vector<TBenchTerm>& terms) {
  size_t worst = 0;
  for (const TBenchTerm& term : terms) {
    TCompileResult c;
    CompileAndRun(term.Text, c);
    const size_t before = g_allocations;
    benchmark::DoNotOptimize(RunCode(c.CodeBuffer, 0, 0));
    worst = std::max(worst, g_allocations - before);
  }
  return worst;
}

int32_t ReadyOperations(const std::string& term) {
  TEngineVars vars;
  Compile(term, "x", "y", vars);
  int32_t count = 0;
  for (int32_t k = FindReadyOperation(vars.Listing, 1); k != -1;
       k = FindReadyOperation(vars.Listing, k + 1))
    ++count;
  return count;
}

// Heap allocations of one click on term, in the steady state of a window that has clicked
// on it before (its engine variables keep their capacity).
size_t StepAllocations(const std::string& term) {
  TBenchControls controls;
  TEngineVars vars;
  Click(controls, vars, term);
  const size_t before = g_allocations;
  Click(controls, vars, term);
  return g_allocations - before;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::vector<TBenchTerm> engineTerms = TypicalTerms();
  for (TBenchTerm& term : LargeTerms())
    engineTerms.push_back(std::move(term));
  const std::vector<TBenchTerm> stepTerms = StepTerms();

  for (const TBenchTerm& term : engineTerms) {
    Register("compile_run/" + term.Label, OursCompileRun, term.Text);
    Register("muparser_set_eval/" + term.Label, PeerSetEval, term.Text);
    Register("run/" + term.Label, OursRun, term.Text);
    Register(
        "muparser_eval/" + term.Label,
        [](benchmark::State& s, const std::string& t) { PeerEval(s, t, true); }, term.Text);
    Register(
        "muparser_eval_noopt/" + term.Label,
        [](benchmark::State& s, const std::string& t) { PeerEval(s, t, false); }, term.Text);
  }
  for (const TBenchTerm& term : stepTerms)
    Register("step/" + term.Label, Step, term.Text);
  const std::vector<TCheckBlock> checkBlocks = CheckBlocks(8);
  for (const TCheckBlock& block : checkBlocks) {
    for (const bool kept : {true, false}) {
      benchmark::RegisterBenchmark(
          ((kept ? "check/" : "check_fresh/") + block.Label).c_str(),
          [&block, kept](benchmark::State& s) { Check(s, block.Lines, kept); })
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    }
  }

  // Measured before the other benchmarks fill this process's memory.
  const std::vector<TCheckBlock> megabyteBlocks = MegabyteBlocks();
  std::vector<double> megabytePeaks;
  for (const TCheckBlock& block : megabyteBlocks)
    megabytePeaks.push_back(PeakCheckMegabytes(block.Lines));
  for (const TCheckBlock& block : megabyteBlocks) {
    benchmark::RegisterBenchmark(("check_megabyte/" + block.Label).c_str(), CheckFresh, block.Lines)
        ->Iterations(3)
        ->Repetitions(1);
  }

  const std::vector<TRuleBlock> ruleBlocks = RuleBlocks();
  for (const TRuleBlock& block : ruleBlocks) {
    benchmark::RegisterBenchmark(("check_rule/" + block.Label).c_str(),
                                 [&block](benchmark::State& s) { CheckRule(s, block); })
        ->Iterations(3)
        ->Repetitions(1);
  }

  const std::vector<TBenchTerm> hintLines = {
      {"an ordinary line: 6+7*9+10-2*3", "6+7*9+10-2*3"},
      {megabyteBlocks[0].Label.substr(11), megabyteBlocks[0].Lines[0]},
  };
  for (const TBenchTerm& line : hintLines) {
    Register("hint/" + line.Label, Hint, line.Text);
  }

  TCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  for (const TBenchTerm& term : engineTerms) {
    const double ours = collector.Get("compile_run/" + term.Label);
    const double peer = collector.Get("muparser_set_eval/" + term.Label);
    if (ours < 0 || peer < 0) continue;
    Row("compile+run once vs muparser SetExpr+Eval", term.Label, Duration(ours), Duration(peer),
        Ratio(peer / ours), ">= 3x", peer / ours >= 3);
  }
  for (const TBenchTerm& term : engineTerms) {
    const double ours = collector.Get("run/" + term.Label);
    const double peer = collector.Get("muparser_eval/" + term.Label);
    if (ours < 0 || peer < 0) continue;
    Row("RunCode vs muparser Eval", term.Label, Duration(ours), Duration(peer), Ratio(peer / ours),
        ">= 1x", peer >= ours);
  }
  for (const TBenchTerm& term : engineTerms) {
    const double ours = collector.Get("run/" + term.Label);
    const double peer = collector.Get("muparser_eval_noopt/" + term.Label);
    if (ours < 0 || peer < 0) continue;
    Row("RunCode vs muparser Eval, its optimizer off", term.Label, Duration(ours), Duration(peer),
        Ratio(peer / ours), "(like for like)", peer >= ours);
  }
  for (const TBenchTerm& term : stepTerms) {
    const double ours = collector.Get("step/" + term.Label);
    if (ours < 0) continue;
    const bool paste = term.Text.size() >= kTermFieldLimit;
    const double limit = paste ? 10e6 : 100e3;
    Row("step (Qt-free)", term.Label, Duration(ours), "-", "-", paste ? "< 10 ms" : "< 100 us",
        ours < limit);
  }

  for (const TCheckBlock& block : checkBlocks) {
    for (const bool kept : {true, false}) {
      const double ours = collector.Get((kept ? "check/" : "check_fresh/") + block.Label);
      if (ours < 0) continue;
      const double perLine = ours / static_cast<double>(block.Lines.size());
      Row(kept ? "practice check per line (checker kept)"
               : "practice check per line (fresh checker)",
          block.Label, Duration(perLine), "-", "-", "< 10 ms", perLine < 10e6);
    }
  }

  for (size_t i = 0; i < megabyteBlocks.size(); ++i) {
    const TCheckBlock& block = megabyteBlocks[i];
    const double ours = collector.Get("check_megabyte/" + block.Label);
    if (ours >= 0) {
      Row("practice check, whole block", block.Label, Duration(ours), "-", "-", "< 1 s",
          ours < 1e9);
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.0f MB", megabytePeaks[i]);
    Row("practice check, peak memory", block.Label, figure, "-", "-", "< 300 MB",
        megabytePeaks[i] >= 0 && megabytePeaks[i] < 300);
  }

  for (const TBenchTerm& line : hintLines) {
    const double ours = collector.Get("hint/" + line.Label);
    if (ours < 0) continue;
    const bool megabyte = line.Text.size() > 1000;
    Row("hint (Tipp), whole block", line.Label, Duration(ours), "-", "-",
        megabyte ? "< 1 s" : "< 10 ms", ours < (megabyte ? 1e9 : 1e7));
  }

  // Allocations are counted, not timed: they do not depend on the filter.
  const size_t runAllocations = RunCodeAllocations(engineTerms);
  Row("allocations", "RunCode, one run (worst term)", std::to_string(runAllocations), "-", "-", "0",
      runAllocations == 0);
  for (const TBenchTerm& paste : Pastes()) {
    const size_t click = StepAllocations(paste.Text);
    Row("allocations", "step, " + paste.Label.substr(6) + ": one click", std::to_string(click), "-",
        "-", "(texts only)", true);
  }
  for (const std::string piece : {"1*1", "9/7"}) {
    // Two legal terms of 11 and 81 ready operations: the difference in allocations is what
    // the extra ready operations cost.
    const std::string few = Repeat(piece + "+", 10) + piece;
    const std::string many = Repeat(piece + "+", 80) + piece;
    const int32_t ops = ReadyOperations(many) - ReadyOperations(few);
    const double perOp =
        (static_cast<double>(StepAllocations(many)) - static_cast<double>(StepAllocations(few))) /
        ops;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.2f", perOp);
    Row("allocations", "step, " + piece + "+" + piece + "+...: per ready operation", figure, "-",
        "-", "0", perOp <= 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
