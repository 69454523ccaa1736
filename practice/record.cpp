/*
 * Turns practice entries into JSON lines and CSV lines, reads the JSON lines back and sums entries
 * up into a learner's progress. Reading runs from ReadRecordText, which cuts the data at line
 * feeds, through ReadRecordLine to ParseRecordLine, which refuses a line whose required keys are
 * missing or out of range. Summarize expects its entries in the order they were made, since a
 * repeated check is joined to a task met earlier in the list.
 */
#include "practice/record.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "check/text_lines.h"
#include "practice/csv.h"

namespace kalvora {

namespace {

using Json = nlohmann::ordered_json;

// Compares with ResultName, so reading and writing share one spelling. A result missing from this
// list would be written but refused on reading.
std::optional<TRecordResult> ResultNamed(const std::string& name) {
  for (const TRecordResult result :
       {TRecordResult::Finished, TRecordResult::Wrong, TRecordResult::Open})
    if (name == ResultName(result)) return result;
  return std::nullopt;
}

// Keeps the index within 0 to 2 for entries that did not come through ParseRecordLine: level 0
// gives 0, level 7 gives 2.
int LevelIndex(int level) {
  return std::clamp(level, 1, 3) - 1;
}

}  // namespace

const char* ResultName(TRecordResult result) {
  switch (result) {
    case TRecordResult::Finished:
      return "finished";
    case TRecordResult::Wrong:
      return "wrong";
    case TRecordResult::Open:
      break;
  }
  return "open";
}

std::string RecordLine(const TRecordEntry& entry) {
  Json line = {
      {"time", AsUtf8(entry.Time)},
      {"task", AsUtf8(entry.Task)},
      {"level", entry.Level},
      {"result", ResultName(entry.Result)},
      {"reason", AsUtf8(entry.Reason)},
      {"rule", AsUtf8(entry.Rule)},
      {"hints", entry.Hints},
      {"seconds", entry.Seconds ? Json(*entry.Seconds) : Json(nullptr)},
  };
  // Only on a first check: the lines of later checks stay as they were.
  if (entry.First) line["first"] = true;
  // Without an indent, dump() writes a single line and escapes line feeds inside texts, which
  // ReadRecordText relies on. It throws on invalid UTF-8, hence AsUtf8 on the texts above. The
  // caller adds the line feed.
  return line.dump();
}

std::optional<TRecordEntry> ParseRecordLine(std::string_view line) {
  // The final false turns exceptions off: broken JSON gives a discarded value, which is no object.
  const Json json = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const Json* {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? &*it : nullptr;
  };
  // A number written with a fraction, such as 2.0, does not count as whole.
  const auto whole = [&](const char* key) -> const Json* {
    const auto it = json.find(key);
    return it != json.end() && it->is_number_integer() ? &*it : nullptr;
  };
  const Json* time = text("time");
  const Json* task = text("task");
  const Json* level = whole("level");
  const Json* result = text("result");
  const Json* hints = whole("hints");
  if (!time || !task || !level || !result || !hints) return std::nullopt;
  const std::optional<TRecordResult> named = ResultNamed(result->get<std::string>());
  if (!named) return std::nullopt;
  TRecordEntry entry;
  entry.Time = time->get<std::string>();
  entry.Task = task->get<std::string>();
  // Checked as 64 bits before narrowing: cut to 32 bits, 4294967297 would pass as level 1.
  const int64_t levelValue = level->get<int64_t>();
  const int64_t hintsValue = hints->get<int64_t>();
  if (levelValue < 1 || levelValue > 3 || hintsValue < 0 || hintsValue > INT32_MAX)
    return std::nullopt;
  entry.Level = static_cast<int>(levelValue);
  entry.Hints = static_cast<int>(hintsValue);
  entry.Result = *named;
  if (const Json* reason = text("reason")) entry.Reason = reason->get<std::string>();
  if (const Json* rule = text("rule")) entry.Rule = rule->get<std::string>();
  // A null, as RecordLine writes for unknown seconds, is no integer and leaves the field empty.
  if (const Json* seconds = whole("seconds")) entry.Seconds = seconds->get<int64_t>();
  const auto first = json.find("first");
  entry.First = first != json.end() && first->is_boolean() && first->get<bool>();
  return entry;
}

// Changes entry only when it returns Entry. A line holding just a carriage return is Empty, so it
// is not counted as skipped.
TRecordLine ReadRecordLine(std::string_view line, TRecordEntry& entry) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return TRecordLine::Empty;
  std::optional<TRecordEntry> parsed = ParseRecordLine(line);
  if (!parsed) return TRecordLine::NoEntry;
  entry = std::move(*parsed);
  return TRecordLine::Entry;
}

TRecordRead ReadRecordText(std::string_view data) {
  TRecordRead read;
  size_t start = 0;
  TRecordEntry entry;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    // The last line may lack its line feed; when it has one, start reaches the size and no extra
    // line is read.
    if (end == std::string_view::npos) end = data.size();
    switch (ReadRecordLine(data.substr(start, end - start), entry)) {
      case TRecordLine::Entry:
        // The moved-from entry can be used again, because the next parsed line replaces it whole.
        read.Entries.push_back(std::move(entry));
        break;
      case TRecordLine::NoEntry:
        ++read.Skipped;
        break;
      case TRecordLine::Empty:
        break;
    }
    start = end + 1;
  }
  return read;
}

std::string RecordCsvHeader() {
  // The columns must stay in the order RecordCsvLine writes them.
  return "time,task,level,result,reason,rule,hints,seconds,first";
}

std::string RecordCsvLine(const TRecordEntry& entry) {
  return CsvField(AsUtf8(entry.Time)) + ',' + CsvField(AsUtf8(entry.Task)) + ',' +
         std::to_string(entry.Level) + ',' + ResultName(entry.Result) + ',' +
         CsvField(AsUtf8(entry.Reason)) + ',' + CsvField(AsUtf8(entry.Rule)) + ',' +
         std::to_string(entry.Hints) + ',' +
         (entry.Seconds ? std::to_string(*entry.Seconds) : std::string()) + ',' +
         (entry.First ? "true" : "false");
}

std::string DataFolder() {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  // A variable set to nothing counts as unset. This one is taken as it stands, without a
  // subfolder; with none of the three set the result is empty.
  if (std::string chosen = variable("KALVORA_DATA_DIR"); !chosen.empty()) return chosen;
  if (std::string data = variable("XDG_DATA_HOME"); !data.empty()) return data + "/Kalvora";
  if (std::string home = variable("HOME"); !home.empty()) return home + "/.local/share/Kalvora";
  return {};
}

TProgress Summarize(const std::vector<TRecordEntry>& entries,
                    const std::vector<std::string>& days) {
  TProgress progress;
  // The last of days is taken as today, so the caller must pass them oldest first, written like
  // the first ten characters of Time.
  const std::string today = days.empty() ? std::string() : days.back();
  struct TTask {
    std::string Date;  // of its first check
    int Level = 1;
    bool RightFirst = false;
    bool RightLater = false;
  };
  std::vector<TTask> tasks;
  // The task each text's later checks belong to: with the day, for records without "first".
  std::map<std::string, size_t> latest;
  std::map<std::pair<std::string, std::string>, size_t> unmarked;
  std::map<std::pair<std::string, std::string>, int> mistakes;
  for (const TRecordEntry& entry : entries) {
    const std::string date = entry.Time.substr(0, 10);
    // Counts checks, not tasks: two wrong checks of one task add two.
    if (entry.Result == TRecordResult::Wrong) ++mistakes[{entry.Reason, entry.Rule}];
    const bool finished = entry.Result == TRecordResult::Finished;
    std::optional<size_t> index;
    // A marked first check opens a new task even for a text seen before. Any other joins the
    // latest marked task of its text, whatever the day, or else an unmarked one of the same day.
    if (!entry.First) {
      if (const auto it = latest.find(entry.Task); it != latest.end()) {
        index = it->second;
      } else if (const auto day = unmarked.find({date, entry.Task}); day != unmarked.end()) {
        index = day->second;
      }
    }
    if (index) {
      TTask& task = tasks[*index];
      // Once set it stays: wrong, finished, wrong still ends as right later.
      task.RightLater = task.RightLater || (finished && !task.RightFirst);
      continue;
    }
    tasks.push_back({date, entry.Level, finished, false});
    if (entry.First) {
      latest[entry.Task] = tasks.size() - 1;
    } else {
      unmarked[{date, entry.Task}] = tasks.size() - 1;
    }
  }
  std::map<std::string, TProgress::TDay> perDay;
  for (const TTask& task : tasks) {
    const auto level = static_cast<size_t>(LevelIndex(task.Level));
    // A task counts once, at the level and on the day of its first check, even if it was solved on
    // a later day.
    ++progress.AllPerLevel[level];
    if (task.Date == today) ++progress.TodayPerLevel[level];
    TProgress::TDay& day = perDay[task.Date];
    if (task.RightFirst) {
      ++day.RightFirst;
    } else if (task.RightLater) {
      ++day.RightLater;
    } else {
      ++day.NotRight;
    }
  }
  for (const std::string& date : days) {
    // A day without tasks gets zeros here, so the result has one entry for each of days.
    TProgress::TDay day = perDay[date];
    day.Date = date;
    progress.Days.push_back(day);
  }
  for (const auto& [kind, count] : mistakes)
    progress.Mistakes.push_back({kind.first, kind.second, count});
  // Equal counts keep the map's order, by reason and then rule.
  std::stable_sort(progress.Mistakes.begin(), progress.Mistakes.end(),
                   [](const auto& a, const auto& b) { return a.Count > b.Count; });
  return progress;
}

}  // namespace kalvora
