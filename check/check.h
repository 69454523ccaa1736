// The check behind the "&Prüfen" button and `kalvora-term check`, free of Qt: it judges
// the steps a learner typed into the step display, one line per step.
//
//   const TBlockCheck check = CheckBlockAt(lines, caretLine, "x", "y");
//   // lines: the display's lines; the block is the one holding the caret (on an empty
//   // line, the block above it). check.Verdicts[i] belongs to display line
//   // check.First + i; select *check.FirstWrong if there is one, and show check.Message
//   // with a warning icon when check.Warning, an information icon otherwise.
//   // A window keeps a TStepChecker and calls its CheckBlockAt, which is the same check.
//
// A block is a run of non-empty lines (a line of blanks counts as empty); with the roles of
// the lines, a task line of "&Aufgabe" begins one that runs to the next such line, empty
// lines inside it skipped. Its first line is the task; every later line of the learner's
// is judged against the nearest term above it (the task, a line judged right or a line the
// program wrote), with the ready operations that one click of the step button computes on
// that term. The rules are numbered in check.cpp. A line longer than kLongestLine
// (text_lines.h) is not read at all, and a line holding a NUL byte is no term: the compiler
// would stop reading at the byte and judge what stands before it.
//
// kalvora-term reads its blocks as a stream, a line at a time, and keeps no line it need not:
//   checker.StartBlock("x", "y");
//   for each line of the block: const TLineVerdict& v = checker.NextLine(text, length);
//   const TBlockCheck check = checker.EndBlock();  // the block's result, without Verdicts
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/school_signs.h"  // IsBlankLine, IsSkippedLine: the lines of no block

namespace kalvora {

// Rewrite: a right line that computes nothing (a school rewrite such as «7+(-3)» to «7-3»),
// or no fewer operations than the term above («5*(2+4)» to «5*2+5*4»). Shown: a line the
// program wrote, not judged. Blank: an empty line inside a block of "&Aufgabe",
// or a comment or heading line inside a block, skipped.
// Ahead: a right line with fewer operations than one click leaves, more than one step at
// once or the answer only; never a mistake.
enum class TLineKind : uint8_t {
  Task,
  Step,
  Partial,
  Remark,
  Wrong,
  Unchecked,
  Rewrite,
  Shown,
  Blank,
  Ahead
};

// Who wrote a line of the step display: the learner, "&Aufgabe" (a task line) or the
// program's own step ("&Rechenschritt", the last stage of "&Tipp"). The window keeps this
// for each line while its text is unchanged; kalvora-term reads it from a saved file's marks
// (check/marks.h), and a line without a mark is the learner's. A
// struck line is a wrong line that the last stage of "&Tipp" struck through: it stays in the
// display and is skipped like an empty line, without ending a block.
enum class TLineRole : uint8_t { Pupil, Task, Shown, Struck };

enum class TWrongReason : uint8_t {
  None,
  NotATerm,   // the line does not compile
  Unchanged,  // the same term as before
  Value,      // a ready operation replaced by a number that is not its value
  Fault,      // a ready operation of the previous term divides by zero or overflows
  AfterEnd,   // the previous term is already a single integer
  Order,      // a pair computed before its neighbour: Punkt vor Strich, von links nach rechts
  Changed,    // the term's value changed
  TooLong,    // longer than kLongestLine: not read
  Sign,       // the sign of one part of the term turned around
};

struct TLineVerdict {
  TLineKind Kind = TLineKind::Unchecked;
  TWrongReason Reason = TWrongReason::None;
  std::string Message;  // why the line is wrong (German)
  // For TWrongReason::Value: the first wrongly replaced operation as the previous line
  // writes it, its value and the learner's number. For TWrongReason::Order: the pair as the
  // previous line writes it, and the rule it broke. For TWrongReason::Sign: the operation of
  // the previous line at or just above the sign that turned.
  std::string Operation;
  std::string Rule;  // «Punkt vor Strich», «von links nach rechts»; "" when none is named
  int32_t Expected = 0;
  int32_t Given = 0;
};

struct TBlockCheck {
  size_t First = 0;                    // the block's first line in the display
  std::vector<TLineVerdict> Verdicts;  // one per line of the block; empty: no block
  std::optional<size_t> FirstWrong;    // a line of the display
  std::string Task;            // the task line with the ignored blanks removed, "" when none
  bool Finished = false;       // every line right and the last term a number, unless the task
                               // was one already
  std::string Result;          // when finished: the result's decimal text
  int Steps = 0;               // lines judged step, partial or ahead
  bool Ahead = false;          // a line judged ahead
  std::string Message;         // the message box's text (German)
  bool Warning = false;        // a wrong line: warning icon; otherwise information
  bool GeneratedTask = false;  // the task line was written by "&Aufgabe"
  bool RolesKnown = false;     // the check was given the roles of the lines
  bool Shown = false;          // the block holds a line the program wrote
};

// The names kalvora-term prints: "task", "step", ..., "not-a-term", "unchanged", ...
const char* KindName(TLineKind kind);
const char* ReasonName(TWrongReason reason);  // "" for None

// Checks the block of lines that holds caretLine (a caret past the last line counts as
// on an empty line there). var1 and var2 name the two variables, as the step reads them.
TBlockCheck CheckBlockAt(const std::vector<std::string>& lines, size_t caretLine,
                         std::string_view var1, std::string_view var2);
// The same with the role of each line (roles may be shorter than lines: the rest are the
// learner's).
TBlockCheck CheckBlockAt(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                         size_t caretLine, std::string_view var1, std::string_view var2);

// The same, keeping its working memory from one check to the next: a block of long lines
// needs megabytes of listings, and a window or a command that checks many blocks need not
// claim them afresh each time.
struct TStepView;  // practice/check_terms.h

class TStepChecker {
 public:
  TStepChecker();
  ~TStepChecker();
  TStepChecker(const TStepChecker&) = delete;
  TStepChecker& operator=(const TStepChecker&) = delete;

  TBlockCheck CheckBlockAt(const std::vector<std::string>& lines, size_t caretLine,
                           std::string_view var1, std::string_view var2);
  TBlockCheck CheckBlockAt(const std::vector<std::string>& lines,
                           const std::vector<TLineRole>& roles, size_t caretLine,
                           std::string_view var1, std::string_view var2);

  // The same check of a block fed a line at a time, each line with its role (a saved file's
  // marks, check/marks.h): memory for one line and the term above it, however long the
  // block. length is the line's whole length in bytes, more than text holds of a line that
  // is too long to read. NextLine's verdict is valid until the next call; EndBlock's result
  // has no Verdicts, First 0 and FirstWrong counted from 0 within the block.
  void StartBlock(std::string_view var1, std::string_view var2);
  const TLineVerdict& NextLine(std::string_view text, uint64_t length,
                               TLineRole role = TLineRole::Pupil);
  TBlockCheck EndBlock();
  // Whether the block fed so far is a task of "&Aufgabe" that is finished: an empty line
  // after it ends it, as in the display, where such a block otherwise runs to the next task.
  bool FinishedTask() const;

  // After a check, the block's last right term: the one a further line would be judged
  // against. Its display line, the line as typed, whether it is a number, and what one
  // click does with it (nullptr when it is a number). Valid until the next check, and Typed
  // while the lines checked are (after a check of a stream, until the next one).
  struct TLastTerm {
    size_t Line = 0;
    std::string_view Typed;
    bool Done = false;
    const TStepView* View = nullptr;
  };
  std::optional<TLastTerm> LastTerm() const;

 private:
  struct TMemory;
  std::unique_ptr<TMemory> Memory;
  std::optional<size_t> CheckLines(const std::vector<std::string>& lines,
                                   const std::vector<TLineRole>& roles, size_t first, size_t end,
                                   std::string_view var1, std::string_view var2,
                                   TBlockCheck& check);
};

}  // namespace kalvora
