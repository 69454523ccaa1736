// Every text the check shows a learner, made in one place (check_messages.cpp), so that the
// wording can be read and changed without reading the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora::texts {

extern const std::string kAfterEnd;
extern const std::string kUnchanged;
extern const std::string kOrderUnnamed;
extern const std::string kChangedUnnamed;
extern const std::string kRightSoFar;
extern const std::string kNothingToCheck;

// The rule that kept an operation from being ready.
enum class TRule { LeftToRight, PointBeforeLine, BracketsFirst };

std::string Fault(std::string_view operation, std::string_view engineMessage);
std::string NotATerm(int64_t position, std::string_view errorText);
std::string Value(std::string_view operation, int32_t expected, int32_t given);
std::string Order(std::string_view operation, TRule rule);
std::string Changed(int64_t before, int64_t after, std::string_view where);
std::string ForVariables(std::string_view var1, int64_t x, std::string_view var2, int64_t y);
std::string Finished(std::string_view result, int steps);
std::string NextStep(size_t ready);
std::string RightSoFarButStuck(const std::string& fault);

}  // namespace kalvora::texts
