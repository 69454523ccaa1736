#include "app/term_record.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "practice/record.h"

namespace kalvora {

int PrintRecord(bool csv, const std::string& folder) {
  const std::string dir = folder.empty() ? DataFolder() : folder;
  if (csv) std::cout << RecordCsvHeader() << '\n';
  if (dir.empty()) {
    std::cerr << "kalvora-term: no data folder (set KALVORA_DATA_DIR or HOME, or give --data)\n";
    return 1;
  }
  const std::string path = dir + "/" + kRecordFile;
  std::error_code error;
  // No record yet: nothing was checked.
  if (!std::filesystem::exists(path, error) && !error) return 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "kalvora-term: " << path << " cannot be read\n";
    return 1;
  }
  int status = 0;
  std::string line;
  for (size_t number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::optional<TRecordEntry> entry = ParseRecordLine(line);
    if (!entry) {
      std::cerr << "kalvora-term: " << path << ", line " << number
                << ": not a record entry, left out\n";
      status = 1;
      continue;
    }
    std::cout << (csv ? RecordCsvLine(*entry) : RecordLine(*entry)) << '\n';
  }
  if (file.bad()) {
    std::cerr << "kalvora-term: " << path << " cannot be read\n";
    return 1;
  }
  return status;
}

}  // namespace kalvora
