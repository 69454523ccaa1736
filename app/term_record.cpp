#include "app/term_record.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/term_input.h"
#include "practice/record.h"

namespace kalvora {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitNoFolder = 2;

// A folder named with --data that is none: said before anything is printed, as a bad
// argument is, so that a mistyped path is not taken for an empty record.
bool IsFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(folder, error);
  if (error || !std::filesystem::is_directory(status)) {
    const std::string reason =
        (error ? error : std::make_error_code(std::errc::not_a_directory)).message();
    std::cerr << "kalvora-term: no data folder " << folder << ": " << reason << '\n';
    return false;
  }
  return true;
}

}  // namespace

int PrintRecord(bool csv, const std::string& folder) {
  if (!folder.empty() && !IsFolder(folder)) return kExitNoFolder;
  const std::string dir = folder.empty() ? DataFolder() : folder;
  if (csv) std::cout << RecordCsvHeader() << '\n';
  if (dir.empty()) {
    std::cerr << "kalvora-term: no data folder (set KALVORA_DATA_DIR or HOME, or give --data)\n";
    return kExitDamaged;
  }
  const std::string path = dir + "/" + kRecordFile;
  std::error_code error;
  // No record yet: nothing was checked.
  if (!std::filesystem::exists(path, error) && !error) return kExitOk;
  TInputFile file(path);
  if (!file.IsOpen()) {
    std::cerr << "kalvora-term: " << path << " cannot be read: " << file.Error() << '\n';
    return kExitDamaged;
  }
  size_t skipped = 0;
  try {
    TLineReader reader(file.Source());
    TInputLine line;
    TRecordEntry entry;
    for (size_t number = 1; reader.Next(line); ++number) {
      // A line too long for the reader to keep is no entry the window wrote.
      const TRecordLine kind =
          line.TooLong() ? TRecordLine::NoEntry : ReadRecordLine(line.Text, entry);
      if (kind == TRecordLine::Empty) continue;
      if (kind == TRecordLine::NoEntry) {
        std::cerr << "kalvora-term: " << path << ", line " << number
                  << ": not a record entry, left out\n";
        ++skipped;
        continue;
      }
      std::cout << (csv ? RecordCsvLine(entry) : RecordLine(entry)) << '\n';
    }
  } catch (const TReadError& e) {
    std::cout.flush();
    std::cerr << "kalvora-term: " << path << " cannot be read: " << e.what() << '\n';
    return kExitDamaged;
  }
  if (skipped == 0) return kExitOk;
  std::cout.flush();
  std::cerr << "kalvora-term: " << skipped << (skipped == 1 ? " line of " : " lines of ") << path
            << " skipped\n";
  return kExitDamaged;
}

}  // namespace kalvora
