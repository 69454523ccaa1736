// The school's way of writing a term, in one table read the same by the check, the hint,
// grading, the step's term field and every reader of pupils' files: the signs for times,
// divided by and minus that a school book prints, the blanks a keyboard or a word processor
// types, «|a|» for ABS(a), a leading «=» (how a step is written in a pupil's book), comment
// lines «# …» and heading lines «Aufgabe 2:». Pure functions over UTF-8 byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// A school sign and the operator the compiler reads in its place.
struct TSchoolSign {
  std::string_view Text;
  char Op;
};
inline constexpr TSchoolSign kSchoolSigns[] = {
    {"\xC2\xB7", '*'},      // · middle dot
    {"\xC3\x97", '*'},      // × multiplication sign
    {"\xE2\x8B\x85", '*'},  // ⋅ dot operator
    {"\xE2\x88\x99", '*'},  // ∙ bullet operator
    {":", '/'},             //
    {"\xC3\xB7", '/'},      // ÷ division sign
    {"\xE2\x88\x92", '-'},  // − minus sign
    {"\xE2\x80\x93", '-'},  // – en dash
};

// The blanks: space, tab and the no-break spaces U+00A0 and U+202F.
inline constexpr std::string_view kBlanks[] = {" ", "\t", "\xC2\xA0", "\xE2\x80\xAF"};

// The byte length of a blank at text[i], 0 when none stands there.
size_t BlankLength(std::string_view text, size_t i);
// The byte length of a school sign at text[i] and its operator, 0 when none stands there.
// The compiler's own "*", "/" and "-" are no school signs.
size_t SchoolSignLength(std::string_view text, size_t i, char& op);

// text without the blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// A line that is empty or holds only blanks; such lines separate blocks.
bool IsBlankLine(std::string_view line);
// A line whose first character after blanks is "#".
bool IsCommentLine(std::string_view line);
// A line that ends in ":" (blanks after it aside) and holds a letter: «Aufgabe 2:».
bool IsHeadingLine(std::string_view line);
// A comment or heading line: never a line of a block, and no separator either.
bool IsSkippedLine(std::string_view line);

// What becomes of blanks when a line is read.
enum class TBlankRule : unsigned char {
  Keep,   // as typed
  Loose,  // dropped next to an operator or bracket and at either end; another becomes " ",
          // which the compiler reports
  Drop,   // all dropped
};

// A line in the compiler's signs: each school sign as its operator, «|a|» as «ABS(a)» (a
// bar opens where an operand is expected and closes where an operator is expected; a bar
// that does neither stays), blanks as rule says, and with dropEquals one "=" at the start
// (after blanks) dropped. Origin holds, for each byte of Text, the index in the line as
// typed of the byte it comes from.
struct TSchoolReading {
  std::string Text;
  std::vector<size_t> Origin;
};
void ReadSchoolNotation(std::string_view line, TBlankRule rule, bool dropEquals,
                        TSchoolReading& out);

// The position, counted in characters from 1, of the character at byte (from 0) of line.
int64_t CharacterPosition(std::string_view line, size_t byte);

}  // namespace kalvora
