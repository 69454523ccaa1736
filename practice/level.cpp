#include "practice/level.h"

#include <algorithm>
#include <iterator>

namespace kalvora {

void TPracticeLevel::Generated(const std::string& task) {
  Tasks.emplace_back(task, Current);
}

void TPracticeLevel::Checked(const TBlockCheck& check) {
  if (check.FirstWrong) {
    Current = std::max(kFirstLevel, Current - 1);
    Row = 0;
    return;
  }
  if (!check.Finished) return;
  // The latest generation of this task, if it was made at the current level; counted once.
  for (auto it = Tasks.rbegin(); it != Tasks.rend(); ++it) {
    if (it->first != check.Task) continue;
    if (it->second != Current) return;
    Tasks.erase(std::next(it).base());
    if (++Row == 2) {
      Current = std::min(kLastLevel, Current + 1);
      Row = 0;
    }
    return;
  }
}

}  // namespace kalvora
