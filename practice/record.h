// The practice record, free of Qt: one entry per check of a task "&Aufgabe" made, as one
// line of JSON in record.jsonl in the data folder; a task's first check says so ("first"). The
// window appends to it and shows it as progress; `kalvora-term record` prints it.
//
//   file << RecordLine(entry) << '\n';
//   if (std::optional<TRecordEntry> entry = ParseRecordLine(line)) ...;
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvora {

enum class TRecordResult : uint8_t {
  Finished,  // every line right, the result reached
  Wrong,     // a wrong line
  Open,      // right so far, not yet at the result
};

struct TRecordEntry {
  std::string Time;  // local time of the check, ISO 8601 with the offset
  std::string Task;
  int Level = 1;       // the level the task was made at, on every check of it
  bool First = false;  // the task's first check: a later one of the same text is another task
  TRecordResult Result = TRecordResult::Open;
  std::string Reason;  // when wrong: the first wrong line's reason ("value", "order", ...)
  std::string Rule;    // and the rule it broke, "" when none is named
  int Hints = 0;       // lines of the block the program wrote
  std::optional<int64_t> Seconds;  // from "&Aufgabe" to this check; unknown after a restart
  bool operator==(const TRecordEntry&) const = default;
};

const char* ResultName(TRecordResult result);  // "finished", "wrong", "open"

// One entry as a JSON object on one line (no line break).
std::string RecordLine(const TRecordEntry& entry);
// An entry from one line; nothing when the line is not such an entry.
std::optional<TRecordEntry> ParseRecordLine(std::string_view line);

// What one line of a record file is (its line end removed; a carriage return before it is
// dropped): empty, which is not counted, an entry (into entry), or no entry, such as a line
// cut short by a full disk or a line of another program, which is left out and counted.
enum class TRecordLine : uint8_t { Empty, Entry, NoEntry };
TRecordLine ReadRecordLine(std::string_view line, TRecordEntry& entry);

// The entries of a record file's bytes, each line read by ReadRecordLine. Lines that are no entry
// (a line cut short by a full disk, a line of another program) are left out and counted; empty
// lines are not counted.
struct TRecordRead {
  std::vector<TRecordEntry> Entries;
  size_t Skipped = 0;
};
TRecordRead ReadRecordText(std::string_view data);

// The record as CSV: the header line and one line per entry, without the line break.
std::string RecordCsvHeader();
std::string RecordCsvLine(const TRecordEntry& entry);

// The data folder: KALVORA_DATA_DIR, else $XDG_DATA_HOME/Kalvora, else
// $HOME/.local/share/Kalvora; "" when none of them is set.
std::string DataFolder();
inline constexpr const char* kRecordFile = "record.jsonl";

// What the progress view shows. It counts tasks, not checks: a task is an entry marked
// "first" and the checks of the same text after it (in a record written before the mark,
// the checks of one text on one day), on the day of its first check at the level it was
// made at.
struct TProgress {
  struct TDay {
    std::string Date;    // YYYY-MM-DD
    int RightFirst = 0;  // tasks finished at their first check
    int RightLater = 0;  // tasks finished at a later check
    int NotRight = 0;    // tasks not (yet) finished
  };
  std::array<int, 3> TodayPerLevel{};  // tasks checked first today, by level 1 to 3
  std::array<int, 3> AllPerLevel{};    // tasks ever checked, by level
  // The reasons of wrong checks with their rule, most frequent first: ("order", "Punkt vor
  // Strich", 4).
  struct TMistake {
    std::string Reason;
    std::string Rule;
    int Count = 0;
  };
  std::vector<TMistake> Mistakes;
  std::vector<TDay> Days;  // the days asked for, in their order
};

// Sums up entries (in the order they were written) for the days given (YYYY-MM-DD, the last
// one today).
TProgress Summarize(const std::vector<TRecordEntry>& entries, const std::vector<std::string>& days);

}  // namespace kalvora
