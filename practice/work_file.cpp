/*
 * Turns the pupil's work into two file forms and back. The text form is a head of comment lines
 * followed by the display's lines with role marks; SavedTextFile builds it and OpenedText takes it
 * apart, turning the marks into one letter per line. The kept form is built by WorkFileBytes and
 * checked by ReadWorkFile, and its JSON line carries the byte sizes that tell where the text ends
 * and the letters begin.
 */
#include "practice/work_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "check/text_lines.h"
#include "engine/school_signs.h"

namespace kalvora {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kNameLineStart = "# Kalvora: ";
constexpr std::string_view kNameLabel = "Kalvora:";
constexpr std::string_view kMagic = "Kalvora work ";

// A whole number that fits an int, as the first program wrote it (JSON numbers of any
// spelling, 5.0 too).
std::optional<int> WholeNumber(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) {
    const auto number = value->get<int64_t>();
    // Checked on the unsigned value, because the conversion to int64_t wraps: 18446744073709551615
    // would become -1 and pass the range check below.
    if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t{INT32_MAX})
      return std::nullopt;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(number);
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // The range is tested before the cast, which is undefined for a double outside int; the
    // negated form refuses NaN too.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
      return std::nullopt;
    const int whole = static_cast<int>(number);
    // 5.0 survives the round trip through int, while 5.5 becomes 5 and is refused.
    if (static_cast<double>(whole) != number) return std::nullopt;
    return whole;
  }
  return std::nullopt;
}

const Json* Member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Fills state as it goes, so after false it may hold the first few tasks; ReadWorkFile then drops
// the whole work.
bool ReadLevel(const Json* level, TLevelState& state) {
  if (!level || !level->is_object()) return false;
  const std::optional<int> current = WholeNumber(Member(*level, "current"));
  const std::optional<int> row = WholeNumber(Member(*level, "row"));
  const Json* tasks = Member(*level, "tasks");
  if (!current || !row || !tasks || !tasks->is_array()) return false;
  state.Current = *current;
  state.Row = *row;
  for (const Json& entry : *tasks) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) return false;
    const std::optional<int> madeAt = WholeNumber(&entry[1]);
    if (!madeAt) return false;
    state.Tasks.emplace_back(entry[0].get<std::string>(), *madeAt);
  }
  return true;
}

constexpr std::string_view kSheetLineStart = "# Blatt: ";
constexpr std::string_view kSheetLabel = "Blatt:";

// MarkLetter and MarkOfLetter search this table from either side, so a letter or a mark may stand
// here only once.
constexpr std::array<std::pair<char, TLineMark>, 5> kLetters{{
    {kPupilLetter, TLineMark::None},
    {kTaskLetter, TLineMark::Aufgabe},
    {kShownLetter, TLineMark::Rechenschritt},
    {kHintLetter, TLineMark::Tipp},
    {kStruckLetter, TLineMark::Gestrichen},
}};

bool IsRoleLetter(char letter) {
  return std::any_of(kLetters.begin(), kLetters.end(),
                     [letter](const auto& known) { return known.first == letter; });
}

// The code of a line "# Blatt: <code>", nothing when line is no such line.
std::optional<std::string> ReadSheetLine(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('#')) return std::nullopt;
  line = TrimBlanks(line.substr(1));
  if (!line.starts_with(kSheetLabel)) return std::nullopt;
  return std::string(TrimBlanks(line.substr(kSheetLabel.size())));
}

}  // namespace

std::string NameLine(std::string_view name, std::string_view date) {
  std::string line(kNameLineStart);
  line += name;
  line += ", ";
  line += date;
  return line;
}

std::optional<TNameLine> ReadNameLine(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('#')) return std::nullopt;
  line = TrimBlanks(line.substr(1));
  if (!line.starts_with(kNameLabel)) return std::nullopt;
  line.remove_prefix(kNameLabel.size());
  // For "Müller, Anna, 15.12.2026" the last comma splits off the date. With no comma, substr(0,
  // npos) below takes everything and Date stays empty.
  const size_t comma = line.rfind(',');
  TNameLine read;
  read.Name = TrimBlanks(line.substr(0, comma));
  if (comma != std::string_view::npos) read.Date = TrimBlanks(line.substr(comma + 1));
  return read;
}

char MarkLetter(TLineMark mark) {
  for (const auto& [letter, known] : kLetters) {
    if (known == mark) return letter;
  }
  return kPupilLetter;
}

TLineMark MarkOfLetter(char letter) {
  for (const auto& [known, mark] : kLetters) {
    if (known == letter) return mark;
  }
  return TLineMark::None;
}

std::string SavedTextFile(std::string_view name, std::string_view date,
                          const TSavedDisplay& display) {
  std::string file = NameLine(name, date);
  file += '\n';
  if (!display.Sheet.empty()) {
    file += kSheetLineStart;
    file += display.Sheet;
    file += '\n';
  }
  std::string_view text = display.Text;
  // No loop condition: the break after the last line ends it, so a text ending in a line break
  // still gets its empty last line, and an empty text counts as one empty line.
  for (size_t line = 0;; ++line) {
    const size_t end = text.find('\n');
    const std::string_view here = text.substr(0, end);
    // Roles may be shorter than the text: with "pt" and three lines, the third is written
    // unmarked.
    const TLineMark mark =
        line < display.Roles.size() ? MarkOfLetter(display.Roles[line]) : TLineMark::None;
    // An empty line or a comment carries no mark: it would not read back as marked.
    if (mark == TLineMark::None || IsBlankLine(here) || IsCommentLine(here)) {
      file += here;
    } else {
      file += WithMark(here, mark);
    }
    if (end == std::string_view::npos) break;
    file += '\n';
    text.remove_prefix(end + 1);
  }
  return file;
}

TSavedDisplay OpenedText(std::string_view file) {
  const std::string utf8 = AsUtf8(file);
  std::vector<std::string> lines = SplitLines(utf8);
  TSavedDisplay display;
  size_t first = 0;
  if (first < lines.size() && ReadNameLine(lines[first])) ++first;
  if (first < lines.size()) {
    if (std::optional<std::string> sheet = ReadSheetLine(lines[first])) {
      display.Sheet = std::move(*sheet);
      ++first;
    }
  }
  bool marked = false;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i > first) display.Text += '\n';
    const TMarkedLine read = ReadMark(lines[i]);
    display.Text += read.Text;
    // One letter is added for every line, 'p' for an unmarked one, so that a letter's index stays
    // the line's index.
    display.Roles += MarkLetter(read.Mark);
    marked = marked || read.Mark != TLineMark::None;
  }
  if (!marked) display.Roles.clear();
  // The joining above puts no break after the last line. If only head lines were found, Text stays
  // empty whatever the file ends with.
  if (first < lines.size() && (file.ends_with('\n') || file.ends_with('\r'))) display.Text += '\n';
  return display;
}

std::string WorkFileBytes(const TWorkFileParts& work) {
  Json tasks = Json::array();
  for (const auto& [task, level] : work.Level.Tasks)
    tasks.push_back(Json::array({task, level}));
  // The keys in alphabetical order and no blanks: the bytes the first program wrote.
  Json head = {
      {"text", work.Text.size()},
      {"roles", work.Roles.size()},
      {"caret", work.Caret},
      {"level", {{"current", work.Level.Current}, {"row", work.Level.Row}, {"tasks", tasks}}},
      {"name", work.Name},
  };
  // Only work from a sheet names one, so that other work keeps its bytes.
  if (!work.Sheet.empty()) head["sheet"] = work.Sheet;
  std::string bytes(kMagic);
  bytes += std::to_string(kWorkFormat);
  bytes += '\n';
  // Indent -1 keeps the JSON on one line, and a line break inside a name is escaped, so the next
  // line break ends the head. Bytes that are not UTF-8 are replaced; the default handler would
  // throw.
  bytes += head.dump(-1, ' ', false, Json::error_handler_t::replace);
  bytes += '\n';
  bytes += work.Text;
  bytes += work.Roles;
  return bytes;
}

// The result starts as Damaged, so an early return reports that unless it sets another state, and
// Work is filled in only at the end.
TWorkFileRead ReadWorkFile(std::string_view bytes) {
  TWorkFileRead read;
  const size_t headEnd = bytes.find('\n');
  if (headEnd == std::string_view::npos || !bytes.starts_with(kMagic)) return read;
  const std::string_view number = bytes.substr(kMagic.size(), headEnd - kMagic.size());
  int format = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), format);
  // from_chars stops at the first character that is no digit, so the end must be reached: "1x" is
  // refused, as are "0" and "-1".
  if (error != std::errc() || end != number.data() + number.size() || format < 1) return read;
  // Decided before the JSON is looked at, since a later format may lay out the rest differently.
  if (format > kWorkFormat) {
    read.State = TWorkFileRead::Later;
    return read;
  }
  const size_t jsonEnd = bytes.find('\n', headEnd + 1);
  if (jsonEnd == std::string_view::npos) return read;
  // With exceptions off, broken JSON gives a discarded value, which is no object and so fails the
  // next test.
  const Json head = Json::parse(bytes.substr(headEnd + 1, jsonEnd - headEnd - 1), nullptr, false);
  if (!head.is_object()) return read;
  const std::optional<int> textBytes = WholeNumber(Member(head, "text"));
  const std::optional<int> roleBytes = WholeNumber(Member(head, "roles"));
  const std::optional<int> caret = WholeNumber(Member(head, "caret"));
  const Json* name = Member(head, "name");
  if (!textBytes || !roleBytes || !caret || !name || !name->is_string() || *textBytes < 0 ||
      *roleBytes < 0)
    return read;
  // Both large parts whole, and nothing after them: a file cut short is damaged.
  const size_t textStart = jsonEnd + 1;
  const size_t rolesStart = textStart + static_cast<size_t>(*textBytes);
  // With the text at byte 100, 12 bytes of text and 3 letters, the file must be exactly 115 bytes.
  // This also keeps the substr calls below within bytes, as a start past the end would throw.
  if (rolesStart + static_cast<size_t>(*roleBytes) != bytes.size()) return read;
  TWorkFileParts work;
  work.Text = bytes.substr(textStart, static_cast<size_t>(*textBytes));
  work.Roles = bytes.substr(rolesStart);
  if (!std::all_of(work.Roles.begin(), work.Roles.end(), IsRoleLetter)) return read;
  work.Caret = *caret;
  work.Name = name->get<std::string>();
  if (const Json* sheet = Member(head, "sheet")) {
    if (!sheet->is_string()) return read;
    work.Sheet = sheet->get<std::string>();
  }
  if (!ReadLevel(Member(head, "level"), work.Level)) return read;
  read.State = TWorkFileRead::Read;
  read.Work = std::move(work);
  return read;
}

}  // namespace kalvora
