// Term text normalisation. Pure functions over byte strings; positions count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// Brackets the first negative operand: "+-", "--", "*-", "/-" in that order, else a
// leading "-". At most one pair of brackets is added.
std::string BracketFirstNegative(std::string_view text);

// Position of the first occurrence of pattern at or after start, 0 when there is none.
int32_t PosFrom(std::string_view pattern, std::string_view text, int32_t start);

// Removes brackets that enclose nothing but an unsigned decimal number (or the whole
// text's single integer), unless removing them would glue the number to a neighbour.
std::string StripNumberBrackets(std::string_view text);

// 0 and the value when the whole text is an integer, else -1 and value 0.
int32_t CheckInteger(std::string_view text, int32_t& value);

}  // namespace kalvora
