/*
 * Puts marks on lines of a saved file and reads them back. WithMark writes the start sequence and
 * the word; ReadMark matches the same two pieces backwards from the line's end, taking the words
 * from kWords, and has RoleOfMark turn the mark into a role. The views it returns point into the
 * caller's line, which must outlive them.
 */
#include "check/marks.h"

#include <array>
#include <utility>

#include "engine/school_signs.h"

namespace kalvora {
namespace {

constexpr std::string_view kMarkStart = "  # ";

constexpr std::array<std::pair<TLineMark, std::string_view>, 4> kWords{{
    {TLineMark::Aufgabe, "Aufgabe"},
    {TLineMark::Rechenschritt, "Rechenschritt"},
    {TLineMark::Tipp, "Tipp"},
    {TLineMark::Gestrichen, "gestrichen"},
}};

}  // namespace

TLineRole RoleOfMark(TLineMark mark) {
  switch (mark) {
    case TLineMark::Aufgabe:
      return TLineRole::Task;
    case TLineMark::Rechenschritt:
    case TLineMark::Tipp:
      return TLineRole::Shown;
    case TLineMark::Gestrichen:
      return TLineRole::Struck;
    case TLineMark::None:
      break;
  }
  return TLineRole::Pupil;
}

std::string_view MarkWord(TLineMark mark) {
  for (const auto& [known, word] : kWords) {
    if (known == mark) return word;
  }
  return {};
}

TMarkedLine ReadMark(std::string_view line) {
  TMarkedLine marked{line, TLineMark::None, TLineRole::Pupil};
  // Blanks at the end of a line are not seen when it is shown: «2+12  # Tipp » is marked too.
  std::string_view text = line;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  for (const auto& [mark, word] : kWords) {
    // The length test guarantees that both substr calls below stay inside text. For «2+12  # Tipp»
    // the word leaves «2+12  # », and the start sequence leaves «2+12».
    if (text.size() < kMarkStart.size() + word.size() || !text.ends_with(word)) continue;
    const std::string_view before = text.substr(0, text.size() - word.size());
    if (!before.ends_with(kMarkStart)) continue;
    const std::string_view rest = before.substr(0, before.size() - kMarkStart.size());
    // A line that is only a mark, or a comment, is no marked line.
    if (IsBlankLine(rest) || IsCommentLine(rest)) return marked;
    marked.Text = rest;
    marked.Mark = mark;
    marked.Role = RoleOfMark(mark);
    return marked;
  }
  return marked;
}

// An earlier mark is not looked for: marking a marked line adds a second one, and ReadMark then
// takes off just the last.
std::string WithMark(std::string_view line, TLineMark mark) {
  std::string out(line);
  if (mark == TLineMark::None) return out;
  out += kMarkStart;
  out += MarkWord(mark);
  return out;
}

}  // namespace kalvora
