#include "check/check_text.h"

#include <algorithm>

#include "engine/char_class.h"
#include "engine/operators.h"
#include "step/calc_step.h"

namespace kalvora {

namespace {

// A task line of "&Aufgabe"; an empty line, a comment or a heading begins nothing, whatever
// its role says.
bool IsTaskLine(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                size_t i) {
  return RoleOf(roles, i) == TLineRole::Task && !IsBlankLine(lines[i]) &&
         !IsSkippedLine(lines[i]);
}

int Rank(char op) {
  return OperatorOf(op)->Rank;
}

// Whether a decimal number ends at end (exclusive) of text and starts at a place where a
// plain number may stand; where it starts.
bool NumberEndingAt(std::string_view text, size_t end, size_t& first) {
  first = end;
  while (first > 0 && IsDigit(text[first - 1]))
    --first;
  if (first == end) return false;
  if (first == 0) return true;
  const char before = text[first - 1];
  if (IsDigit(before) || IsLetter(before) || before == ')') return false;
  // Negated by a unary minus: a "-" after the start, a "(" or an operator.
  const bool sign =
      before == '-' && (first == 1 || text[first - 2] == '(' || IsOperator(text[first - 2]));
  return !sign;
}

}  // namespace

void NormaliseLine(std::string_view line, TNormalisedLine& out) {
  ReadSchoolNotation(line, TBlankRule::Loose, true, out);
}

int64_t TypedPosition(std::string_view line, const TNormalisedLine& normalised, int32_t pos) {
  size_t byte = line.size();
  if (pos >= 1 && static_cast<size_t>(pos) <= normalised.Origin.size()) {
    byte = normalised.Origin[static_cast<size_t>(pos) - 1];
  }
  return CharacterPosition(line, byte);
}

std::string TypedText(std::string_view typed, const std::vector<size_t>& origin, size_t first,
                      size_t end) {
  if (first >= end || end > origin.size()) return {};
  const size_t from = origin[first];
  size_t to = origin[end - 1] + 1;
  // The last character whole: a school sign takes two bytes.
  while (to < typed.size() && (static_cast<uint8_t>(typed[to]) & 0xC0) == 0x80)
    ++to;
  if (from >= to || to > typed.size()) return {};
  return std::string(typed.substr(from, to - from));
}

TTypedSpans::TTypedSpans(std::string_view typed, const TNormalisedLine& normalised,
                         std::string_view working)
    : Typed(typed), Normalised(normalised), Working(working) {
  // Walks both texts side by side: a bracket only the working term has was put in, one only
  // the line has was taken out.
  const std::string_view text = normalised.Text;
  InLine.assign(working.size(), std::string_view::npos);
  size_t j = 0;
  size_t i = 0;
  while (i < working.size()) {
    if (j < text.size() && working[i] == text[j]) {
      InLine[i++] = j++;
    } else if (IsBracket(working[i])) {
      ++i;
    } else if (j < text.size() && IsBracket(text[j])) {
      ++j;
    } else {
      break;
    }
  }
  Broken = i;
}

std::string TTypedSpans::operator()(TSpan span) const {
  if (span.First < 1 || span.Last < span.First || static_cast<size_t>(span.Last) > Working.size()) {
    return std::string(Working);
  }
  const auto first = static_cast<size_t>(span.First) - 1;
  const auto last = static_cast<size_t>(span.Last) - 1;
  const std::string fallback(Working.substr(first, last - first + 1));
  if (last >= Broken) return fallback;
  size_t from = std::string_view::npos;
  size_t to = std::string_view::npos;
  for (size_t i = first; i <= last; ++i) {
    if (InLine[i] == std::string_view::npos) continue;
    if (from == std::string_view::npos) from = InLine[i];
    to = InLine[i];
  }
  if (from == std::string_view::npos) return fallback;
  // Brackets the working term took from around a number may leave the quote one short on
  // either side: «-((5))» would read «-((5)».
  const std::string_view text = Normalised.Text;
  size_t begin = from;
  size_t end = to + 1;
  int64_t open = 0;
  for (size_t k = begin; k < end; ++k)
    open += text[k] == '(' ? 1 : text[k] == ')' ? -1 : 0;
  for (; open > 0 && end < text.size() && text[end] == ')'; --open)
    ++end;
  for (; open < 0 && begin > 0 && text[begin - 1] == '('; ++open)
    --begin;
  // A bracket the working term put in may have been paired with one of the line's own.
  for (; open < 0 && end > begin && text[end - 1] == ')'; ++open)
    --end;
  for (; open > 0 && end > begin && text[begin] == '('; --open)
    ++begin;
  return TypedText(Typed, Normalised.Origin, begin, end);
}

std::string TypedSpan(std::string_view typed, const TNormalisedLine& normalised,
                      std::string_view working, TSpan span) {
  return TTypedSpans(typed, normalised, working)(span);
}

bool IsRemark(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  return t == kUnevenDivision1 || t == kUnevenDivision2;
}

TLineRole RoleOf(const std::vector<TLineRole>& roles, size_t i) {
  return i < roles.size() ? roles[i] : TLineRole::Pupil;
}

TBlockLines FindBlock(const std::vector<std::string>& lines, const std::vector<TLineRole>& roles,
                      size_t caretLine) {
  const size_t caret = std::min(caretLine, lines.size());
  // The task line of "&Aufgabe" at or above the caret, if any. Lines without a role are no
  // task lines: a search from the caret down to the first line for every block would make
  // reading a file of blocks take time in the square of their number.
  size_t task = std::min(caret < lines.size() ? caret + 1 : caret, roles.size());
  while (task > 0 && !IsTaskLine(lines, roles, task - 1))
    --task;
  if (task > 0) {
    TBlockLines block{task - 1, task};
    while (block.End < lines.size() && !IsTaskLine(lines, roles, block.End))
      ++block.End;
    while (block.End > block.First + 1 &&
           (IsBlankLine(lines[block.End - 1]) || IsSkippedLine(lines[block.End - 1])))
      --block.End;
    return block;
  }
  // A run of non-empty lines; on an empty line, or on a run of comments and headings only,
  // the run above it.
  const auto separates = [&lines](size_t i) { return IsBlankLine(lines[i]); };
  const auto skipped = [&lines](size_t i) { return IsSkippedLine(lines[i]); };
  size_t first = caret;
  size_t last = caret;  // one past the block's last line
  if (last < lines.size() && !separates(last)) {
    ++last;
    while (last < lines.size() && !separates(last) && !IsTaskLine(lines, roles, last))
      ++last;
    while (first > 0 && !separates(first - 1))
      --first;
    if (std::any_of(lines.begin() + static_cast<ptrdiff_t>(first),
                    lines.begin() + static_cast<ptrdiff_t>(last),
                    [](const std::string& line) { return !IsSkippedLine(line); })) {
      while (skipped(first))
        ++first;
      while (skipped(last - 1))
        --last;
      return {first, last};
    }
    last = first;
  }
  while (last > 0 && (separates(last - 1) || skipped(last - 1)))
    --last;
  first = last;
  while (first > 0 && !separates(first - 1))
    --first;
  while (first < last && skipped(first))
    ++first;
  return {first, last};
}

std::optional<TWaitingPair> WaitingPair(std::string_view text, size_t op) {
  size_t first = 0;
  if (op == 0 || !NumberEndingAt(text, op, first)) return std::nullopt;
  size_t end = op + 1;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  if (end == op + 1) return std::nullopt;
  if (end < text.size() && (IsLetter(text[end]) || text[end] == '(')) return std::nullopt;
  const int rank = Rank(text[op]);
  const bool before = first > 0 && IsOperator(text[first - 1]) && Rank(text[first - 1]) >= rank;
  const bool after = end < text.size() && IsOperator(text[end]) && Rank(text[end]) > rank;
  if (!before && !after) return std::nullopt;
  const bool higher = after || Rank(text[first - 1]) > rank;
  return TWaitingPair{first, end, higher};
}

}  // namespace kalvora
