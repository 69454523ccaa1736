// The level of "&Aufgabe", free of Qt.
//
//   TPracticeLevel level;            // tasks.h makes the tasks
//   level.Generated(task);           // after "&Aufgabe" put task into the display
//   level.Checked(check);            // after "&Prüfen"
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "practice/check.h"

namespace kalvora {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 3;

// The level of "&Aufgabe" while the program runs: it starts at 1, goes up one after two
// finished blocks in a row whose tasks were generated at the current level, and down one
// after a check that finds a wrong line. Checks of other blocks (a task of the learner's
// own, one generated at another level, or one already counted) neither count nor break
// the row.
// The level's whole state, for keeping it across starts.
struct TLevelState {
  int Current = kFirstLevel;
  int Row = 0;
  std::vector<std::pair<std::string, int>> Tasks;  // generated tasks not yet counted, and
                                                   // the level each was made at
  bool operator==(const TLevelState&) const = default;
};

class TPracticeLevel {
 public:
  int Level() const { return State_.Current; }
  // "&Aufgabe" produced task at Level().
  void Generated(const std::string& task);
  // "&Prüfen" produced check. Returns how the level moved: -1, 0 or +1.
  int Checked(const TBlockCheck& check);

  const TLevelState& State() const { return State_; }
  void Restore(TLevelState state);

 private:
  TLevelState State_;
};

}  // namespace kalvora
