// Every text the check shows a learner, made in one place (check_messages.cpp), so that the
// wording can be read and changed without reading the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler.h"

namespace kalvora::texts {

extern const std::string kAfterEnd;
extern const std::string kUnchanged;
extern const std::string kChanged;
extern const std::string kRightSoFar;
extern const std::string kNothingToCheck;
extern const std::string kTooLong;  // a line longer than the check reads

// The rule that kept an operation from being ready.
enum class TRule { LeftToRight, PointBeforeLine };

// The rule's name as a pupil learns it: «von links nach rechts», «Punkt vor Strich».
const char* RuleName(TRule rule);

std::string Fault(std::string_view operation, std::string_view engineMessage);
// A line that is no term, told by what is wrong at position (counted in the line as typed).
std::string NotATerm(int64_t position, TCompileError kind);
// A character at position that can stand nowhere in a term.
std::string StrayCharacter(int64_t position);
std::string Value(std::string_view operation, int64_t given);
std::string Order(std::string_view operation, TRule rule);
// A sign turned around at operation; no value, the pupil is to find it.
std::string Sign(std::string_view operation);
std::string Finished(std::string_view result, int steps);
// The same after hints of "&Tipp" in the block: «… (in 2 Schritten, mit einem Tipp)».
std::string Finished(std::string_view result, int steps, int hints);
// ahead: a line did more than one step, and the pupil is asked once to write them down.
std::string Finished(std::string_view result, int steps, int hints, bool ahead);
// A block whose task is a single number already.
std::string NothingToCompute(std::string_view number);
std::string NextStep(size_t ready);
std::string RightSoFarButStuck(const std::string& fault);

// The stages of "&Tipp". operations as C writes them; rule "" when none is named.
extern const std::string kBracketsFirst;  // «Klammern zuerst»
std::string HintNext(const std::vector<std::string>& operations, std::string_view rule);
std::string HintValues(const std::vector<std::string>& operations,
                       const std::vector<int32_t>& values);
std::string HintLine(std::string_view next);
extern const std::string kHintFinished;
extern const std::string kHintNothingToCompute;

// The level of "&Aufgabe" as the window shows it («Stufe 2»), and the sentence that tells a
// change of it after a check («Weiter mit Stufe 2.»).
std::string LevelName(int level);
std::string LevelChanged(int level);

}  // namespace kalvora::texts
