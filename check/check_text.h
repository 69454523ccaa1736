// The check's reading of the step display: one line made ready for the compiler, and the
// lines that make up the block around the caret. Free of Qt, like the rest of the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "engine/school_signs.h"
#include "engine/code.h"

namespace kalvora {

// A line as the check reads it (engine/school_signs.h): the school signs, bars and a leading
// "=" read as the compiler's, then the blanks dropped that stand next to an operator or a
// bracket (or at either end); a blank between two other characters stays as " ", and the
// compiler reports it. Origin holds, for each byte of Text, the index in the line as typed
// of the byte it comes from.
using TNormalisedLine = TSchoolReading;
void NormaliseLine(std::string_view line, TNormalisedLine& out);

// The position, counted in characters from 1 of the line as typed, of byte pos (from 1) of
// the normalised text; a position past its end is one past the typed line's last character.
int64_t TypedPosition(std::string_view line, const TNormalisedLine& normalised, int32_t pos);

// The text of [first, end) of a normalised line as the line typed writes it: its own signs
// («·», «:») and blanks between the first and the last character.
std::string TypedText(std::string_view typed, const std::vector<size_t>& origin, size_t first,
                      size_t end);

// The text of span (counted from 1) of working, the step's working term of a normalised
// line (the line with brackets put around a first negative number and taken from around
// numbers), as the line typed writes it: brackets the working term added are left out.
std::string TypedSpan(std::string_view typed, const TNormalisedLine& normalised,
                      std::string_view working, TSpan span);

// The same for many spans of one working term: the two texts are walked side by side once,
// so that quoting every operation of a long line takes time in its length, not its square.
class TTypedSpans {
 public:
  TTypedSpans(std::string_view typed, const TNormalisedLine& normalised, std::string_view working);
  std::string operator()(TSpan span) const;

 private:
  std::string_view Typed;
  const TNormalisedLine& Normalised;
  std::string_view Working;
  // For each byte of the working term, where it stands in the normalised line (npos for a
  // bracket only the working term has); from Broken on the two texts part.
  std::vector<size_t> InLine;
  size_t Broken = 0;
};

// The two lines the step writes after an uneven division.
bool IsRemark(std::string_view line);

// The display lines of the block that holds caretLine: [First, End). With the roles of
// "&Aufgabe", a block begins at a task line and runs to the last non-empty line before the
// next one; above the first task line, and without roles, it is a run of non-empty lines.
// A caret on an empty line outside such a run selects the block above. Comment and heading
// lines (IsSkippedLine) separate nothing, but a block neither begins nor ends with one, and
// a caret on a run of nothing else counts as on an empty line.
struct TBlockLines {
  size_t First = 0;
  size_t End = 0;
};
TBlockLines FindBlock(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                      size_t caretLine);

// A pair «a o b» of P's text: two plain decimal numbers next to a two-operand operator (a
// not negated by a unary minus, a not after a digit, letter or ")", b not before a digit,
// letter or "("), that waits for a neighbour: the operator just before a ranks at least as
// high as o, or the one just after b ranks higher. Its rule: "Punkt vor Strich" when a
// neighbour it waits for ranks higher than o, else "von links nach rechts".
struct TWaitingPair {
  size_t First = 0;  // of a
  size_t End = 0;    // one past b
  bool PointBeforeLine = false;
};
// The waiting pair whose operator stands at op in text, if there is one.
std::optional<TWaitingPair> WaitingPair(std::string_view text, size_t op);

// The role of line i (the learner's where roles says nothing).
TLineRole RoleOf(const std::vector<TLineRole>& roles, size_t i);

}  // namespace kalvora
