// Practice tasks for the "&Aufgabe" button and `kalvora-term task`, free of Qt.
//
//   TTaskGenerator generator(seed);
//   const std::string task = generator.Next(level);  // level 1, 2 or 3
//
// The same seed gives the same tasks, and two tasks in a row always differ. Every task is
// clicked through the calculation step before it is handed out: it ends in a single
// integer after at least two steps, with no message box, no error line and no uneven
// division, and every number on the way stays within its level's bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "practice/level.h"

namespace kalvora {

// What a level may use. Every intermediate result (each value a click computes) lies in
// [MinResult, MaxResult]; a number written in the task is at most MaxAddend in size when
// it is an operand of "+" or "-", at most MaxFactor otherwise.
struct TLevelBounds {
  int64_t MinResult;
  int64_t MaxResult;
  int64_t MaxAddend;
  int64_t MaxFactor;
  bool Brackets;      // brackets, nested at most MaxNesting deep
  bool Integers;      // negative numbers, unary minus and "ABS"
  int MaxNesting;     // deepest bracket nesting, "ABS(" included
  int MinOperations;  // operations in the task, unary minus and "ABS" included
  int MaxOperations;
};

const TLevelBounds& LevelBounds(int level);  // level clamped to 1..3

// The hand-made tasks that Next falls back on should no attempt succeed.
std::vector<std::string> SpareTasks(int level);

// True when clicking the step button from task behaves as the bounds promise: see above.
bool SolvesCleanly(const std::string& task, const TLevelBounds& bounds);

// A seed as written by hand (`kalvora-term task --seed`, the window's KALVORA_SEED, the page's
// ?seed=): a whole number from 0 to 2^64 - 1 in decimal digits and nothing else; nullopt for
// any other text.
std::optional<uint64_t> ParseSeed(std::string_view text);

class TTaskGenerator {
 public:
  explicit TTaskGenerator(uint64_t seed) : Engine(seed) {}

  // A fresh task of the level (clamped to 1..3).
  std::string Next(int level);

  // A number in [low, high]. Drawn here rather than by a library distribution, whose
  // results differ between libraries: the same seed gives the same tasks everywhere.
  int64_t Between(int64_t low, int64_t high);

 private:
  std::mt19937_64 Engine;
  std::string Last;
};

}  // namespace kalvora
