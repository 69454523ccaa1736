// kalvora-term record: the practice record of the data folder, as JSON lines or CSV.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/term_commands.h"
#include "app/term_input.h"
#include "practice/record.h"
#include "practice/regular_file.h"

namespace kalvora {

namespace {

struct TRecordArgs {
  bool Csv = false;
  std::string Folder;
};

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

// Prints the record in folder (DataFolder() when empty). Returns kExitUsage when folder is
// given but is no folder (said on standard error, nothing printed), kExitFailed when the
// record cannot be read or a line of it is damaged (those lines are left out, each named and
// then counted on standard error), else kExitOk; no record at all is an empty one.
int PrintRecord(bool csv, const std::string& folder) {
  if (!folder.empty() && !IsFolder(folder)) return kExitUsage;
  const std::string dir = folder.empty() ? DataFolder() : folder;
  if (csv) std::cout << RecordCsvHeader() << '\n';
  if (dir.empty()) {
    std::cerr << "kalvora-term: no data folder (set KALVORA_DATA_DIR or HOME, or give --data)\n";
    return kExitFailed;
  }
  const std::string path = dir + "/" + kRecordFile;
  // The window writes its record as a file: a FIFO would hold the command until someone
  // writes into it, a device such as /dev/zero would never end. Neither is opened.
  const TRegularFile opened = OpenRegularFile(path);
  // No record yet: nothing was checked.
  if (opened.State == TRegularFile::Missing) return kExitOk;
  if (opened.State == TRegularFile::NoFile && !S_ISDIR(opened.Mode)) {
    std::cout.flush();
    std::cerr << "kalvora-term: " << path
              << " is no file (a FIFO, a device or a socket): not read\n";
    return kExitUsage;
  }
  if (opened.State != TRegularFile::Opened) {
    const int reason = opened.State == TRegularFile::NoFile ? EISDIR : opened.Error;
    std::cout.flush();
    std::cerr << "kalvora-term: " << path << " cannot be read: " << std::strerror(reason) << '\n';
    return kExitFailed;
  }
  TInputFile file = TInputFile::Adopt(opened.Fd, path);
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
    return kExitFailed;
  }
  if (skipped == 0) return kExitOk;
  std::cout.flush();
  std::cerr << "kalvora-term: " << skipped << (skipped == 1 ? " line of " : " lines of ") << path
            << " skipped\n";
  return kExitFailed;
}

}  // namespace

TTermCommand AddRecordCommand(CLI::App& app) {
  auto args = std::make_shared<TRecordArgs>();
  CLI::App* record = app.add_subcommand("record", "Print the practice record of the window");
  record->add_flag("--csv", args->Csv, "CSV with a header line instead of JSON lines");
  record->add_option("--data", args->Folder,
                     "The data folder (default: KALVORA_DATA_DIR, else ~/.local/share/Kalvora)");
  return {record, [args] { return PrintRecord(args->Csv, args->Folder); }};
}

}  // namespace kalvora
