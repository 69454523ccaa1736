#include "practice/level.h"

#include <algorithm>
#include <iterator>

namespace kalvora {

void TPracticeLevel::Generated(const std::string& task) {
  State_.Tasks.emplace_back(task, State_.Current);
}

int TPracticeLevel::Checked(const TBlockCheck& check) {
  int& Current = State_.Current;
  int& Row = State_.Row;
  auto& Tasks = State_.Tasks;
  const int before = Current;
  if (check.FirstWrong) {
    Current = std::max(kFirstLevel, Current - 1);
    Row = 0;
    return Current - before;
  }
  if (!check.Finished) return 0;
  // The latest generation of this task, if it was made at the current level; counted once.
  for (auto it = Tasks.rbegin(); it != Tasks.rend(); ++it) {
    if (it->first != check.Task) continue;
    if (it->second != Current) return 0;
    Tasks.erase(std::next(it).base());
    if (++Row == 2) {
      Current = std::min(kLastLevel, Current + 1);
      Row = 0;
    }
    return Current - before;
  }
  return 0;
}

void TPracticeLevel::Restore(TLevelState state) {
  state.Current = std::clamp(state.Current, kFirstLevel, kLastLevel);
  State_ = std::move(state);
}

}  // namespace kalvora
