/*
 * Rewrites a line in school notation into the signs the compiler reads, and sorts out comment and
 * heading lines. ReadSchoolNotation first lets MapSigns translate signs, bars and the leading "=",
 * then, unless blanks are kept, thins the blanks in a second pass. Text and Origin grow in step
 * throughout, so that a byte of the result can be traced back to the typed line. The blank and
 * sign helpers match whole UTF-8 sequences and report their byte length.
 */
#include "engine/school_signs.h"

#include <algorithm>

#include "engine/char_class.h"

namespace kalvora {

namespace {

bool IsOperatorOrBracket(char c) {
  return IsOperator(c) || IsBracket(c);
}

// A letter of the Latin-1 range in UTF-8 («Ä», «ß», …), × and ÷ aside.
bool IsLatinLetter(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || static_cast<unsigned char>(text[i]) != 0xC3) return false;
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= 0x80 && next <= 0xBF && next != 0x97 && next != 0xB7;
}

// Maps the signs, the bars and the leading "=" of line into out, keeping every blank as
// one " " (rule Keep: as typed).
void MapSigns(std::string_view line, bool keepBlanks, bool dropEquals, TSchoolReading& out) {
  // The output is emptied before line is read, so line must not be a view of out.Text.
  out.Text.clear();
  out.Origin.clear();
  out.Text.reserve(line.size());
  out.Origin.reserve(line.size());
  const auto emit = [&out](std::string_view text, size_t origin) {
    out.Text.append(text);
    // One origin per byte written: all four bytes of "ABS(" point to the one bar they come from.
    out.Origin.insert(out.Origin.end(), text.size(), origin);
  };
  bool operand = true;  // an operand is expected
  bool started = false;
  size_t openBars = 0;
  for (size_t i = 0; i < line.size();) {
    // Blanks leave both operand and started alone, so an "=" after leading blanks is still dropped
    // and a bar keeps its meaning across a gap.
    if (const size_t blank = BlankLength(line, i)) {
      emit(keepBlanks ? line.substr(i, blank) : std::string_view(" "), i);
      i += blank;
      continue;
    }
    const char c = line[i];
    if (!started && dropEquals && c == '=') {
      started = true;
      ++i;
      continue;
    }
    started = true;
    char op = 0;
    if (const size_t sign = SchoolSignLength(line, i, op)) {
      emit(std::string_view(&op, 1), i);
      operand = true;
      i += sign;
      continue;
    }
    // In |-3|*2 the first bar meets operand true and opens; the 3 clears it, so the second bar
    // closes, giving ABS(-3)*2. Opening leaves operand true, so two bars in a row open two nested
    // calls.
    if (c == '|' && operand) {
      emit("ABS(", i);
      ++openBars;
    } else if (c == '|' && openBars > 0) {
      emit(")", i);
      --openBars;
    } else {
      emit(std::string_view(&c, 1), i);
      // A closing bar needs no case of its own, because operand is already false when it is
      // reached.
      if (IsOperator(c) || c == '(') {
        operand = true;
      } else if (IsDigit(c) || IsLetter(c) || c == ')') {
        operand = false;
      }
    }
    ++i;
  }
}

}  // namespace

// Near the end substr yields fewer bytes, which simply fail to match; i may equal the text's size
// but not exceed it, or substr throws.
size_t BlankLength(std::string_view text, size_t i) {
  for (const std::string_view blank : kBlanks) {
    if (text.substr(i, blank.size()) == blank) return blank.size();
  }
  return 0;
}

// When nothing matches, op keeps the value it had.
size_t SchoolSignLength(std::string_view text, size_t i, char& op) {
  for (const TSchoolSign& sign : kSchoolSigns) {
    if (text.substr(i, sign.Text.size()) == sign.Text) {
      op = sign.Op;
      return sign.Text.size();
    }
  }
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = 0;
  while (first < text.size()) {
    const size_t blank = BlankLength(text, first);
    if (blank == 0) break;
    first += blank;
  }
  text.remove_prefix(first);
  // Every blank ends in a byte that no other character of UTF-8 ends a blank with: look
  // back over whole blanks only.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (const std::string_view blank : kBlanks) {
      if (text.size() >= blank.size() && text.substr(text.size() - blank.size()) == blank) {
        text.remove_suffix(blank.size());
        trimmed = true;
        break;
      }
    }
  }
  return text;
}

bool IsBlankLine(std::string_view line) {
  return TrimBlanks(line).empty();
}

bool IsCommentLine(std::string_view line) {
  const std::string_view text = TrimBlanks(line);
  return !text.empty() && text.front() == '#';
}

// The letter is required because ":" is also a division sign: "12:" is an unfinished term, not a
// heading.
bool IsHeadingLine(std::string_view line) {
  const std::string_view text = TrimBlanks(line);
  if (text.empty() || text.back() != ':') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLetter(text[i]) || IsLatinLetter(text, i)) return true;
  }
  return false;
}

bool IsSkippedLine(std::string_view line) {
  return IsCommentLine(line) || IsHeadingLine(line);
}

void ReadSchoolNotation(std::string_view line, TBlankRule rule, bool dropEquals,
                        TSchoolReading& out) {
  if (rule == TBlankRule::Keep) {
    MapSigns(line, true, dropEquals, out);
    return;
  }
  TSchoolReading mapped;
  // Every kind of blank arrives here as one " ", so the pass below need only look for that
  // character.
  MapSigns(line, false, dropEquals, mapped);
  out.Text.clear();
  out.Origin.clear();
  out.Text.reserve(mapped.Text.size());
  out.Origin.reserve(mapped.Text.size());
  const std::string& text = mapped.Text;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      out.Text.push_back(text[i]);
      out.Origin.push_back(mapped.Origin[i]);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] == ' ')
      ++end;
    // The tests for either end come first and guard the neighbour lookups at i - 1 and end. With
    // Loose, "1 2 + 3" becomes "1 2+3": the gap between the digits stays, so the two numbers do
    // not merge into 12. With Drop they do.
    const bool dropped = rule == TBlankRule::Drop || i == 0 || end == text.size() ||
                         IsOperatorOrBracket(text[i - 1]) || IsOperatorOrBracket(text[end]);
    for (; i < end; ++i) {
      if (dropped) continue;
      out.Text.push_back(' ');
      out.Origin.push_back(mapped.Origin[i]);
    }
  }
}

// For "3×4" and byte 3, the bytes before it are the 3 and the two of the sign; one of these is a
// continuation, so the count is 2 and the position 3. A byte past the end gives the position just
// after the last character.
int64_t CharacterPosition(std::string_view line, size_t byte) {
  // Characters before it: every byte that does not continue a UTF-8 sequence.
  const auto characters = std::count_if(
      line.begin(), line.begin() + static_cast<ptrdiff_t>(std::min(byte, line.size())),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  return static_cast<int64_t>(characters) + 1;
}

}  // namespace kalvora
