// The level of "&Aufgabe", free of Qt.
//
//   TPracticeLevel level;            // tasks.h makes the tasks
//   level.Generated(task);           // after "&Aufgabe" put task into the display
//   level.Checked(check);            // after "&Prüfen"
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "check/check.h"

namespace kalvora {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 3;

// The level of "&Aufgabe" while the program runs: it starts at 1. Every task of "&Aufgabe"
// counts once, at the first check that finds its block finished or wrong: two finished in a
// row go up one, two wrong in a row go down one (one slip is no reason to go back). A line
// that does more than one step at once is right and counts as such. Later checks of the same block,
// tasks the learner typed, tasks generated at another level and blocks that hold a line the program
// wrote (a step shown by "&Rechenschritt") move nothing; the last two use their task up.
// A check that moves nothing does not break the row either.
// The level's whole state, for keeping it across starts.
struct TLevelState {
  int Current = kFirstLevel;
  int Row = 0;  // tasks in a row since the level last moved: finished (> 0) or wrong (< 0)
  std::vector<std::pair<std::string, int>> Tasks;  // generated tasks not yet counted, and
                                                   // the level each was made at
  bool operator==(const TLevelState&) const = default;
};

class TPracticeLevel {
 public:
  int Level() const { return State_.Current; }
  // The level task was last generated at while it is still to be counted, else Level().
  int MadeAt(const std::string& task) const;
  // "&Aufgabe" produced task at Level().
  void Generated(const std::string& task);
  // "&Prüfen" produced check. With the roles of the lines, only a task line of "&Aufgabe"
  // counts (check.GeneratedTask); without them, a task whose text a generated one has.
  // Returns how the level moved: -1, 0 or +1; texts::LevelChanged tells it.
  int Checked(const TBlockCheck& check);

  const TLevelState& State() const { return State_; }
  void Restore(TLevelState state);

 private:
  TLevelState State_;
};

}  // namespace kalvora
