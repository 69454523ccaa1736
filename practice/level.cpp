#include "practice/level.h"

#include <algorithm>
#include <iterator>

namespace kalvora {

void TPracticeLevel::Generated(const std::string& task) {
  State_.Tasks.emplace_back(task, State_.Current);
}

int TPracticeLevel::Checked(const TBlockCheck& check) {
  const bool wrong = check.FirstWrong.has_value();
  // Without the roles of the lines (a caller that does not keep them) a task counts when
  // its text is that of a generated one.
  const bool generated = check.RolesKnown ? check.GeneratedTask : true;
  if (!generated || (!wrong && !check.Finished)) return 0;
  // The latest generation of this task, counted once.
  auto& tasks = State_.Tasks;
  const auto it = std::find_if(tasks.rbegin(), tasks.rend(),
                               [&](const auto& task) { return task.first == check.Task; });
  if (it == tasks.rend()) return 0;
  const int madeAt = it->second;
  tasks.erase(std::next(it).base());
  int& current = State_.Current;
  if (check.Shown || madeAt != current) return 0;
  const int before = current;
  int& row = State_.Row;
  if (wrong) {
    row = std::min(row, 0) - 1;
    if (row == -2) {
      current = std::max(kFirstLevel, current - 1);
      row = 0;
    }
  } else {
    row = std::max(row, 0) + 1;
    if (row == 2) {
      current = std::min(kLastLevel, current + 1);
      row = 0;
    }
  }
  return current - before;
}

void TPracticeLevel::Restore(TLevelState state) {
  state.Current = std::clamp(state.Current, kFirstLevel, kLastLevel);
  State_ = std::move(state);
}

int TPracticeLevel::MadeAt(const std::string& task) const {
  const auto& tasks = State_.Tasks;
  const auto made = std::find_if(tasks.rbegin(), tasks.rend(),
                                 [&](const auto& generated) { return generated.first == task; });
  return made == tasks.rend() ? State_.Current : made->second;
}

}  // namespace kalvora
