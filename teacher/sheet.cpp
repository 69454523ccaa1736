#include "teacher/sheet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/school_signs.h"
#include "practice/level.h"
#include "practice/tasks.h"

namespace kalvora {

bool ClickThrough(const std::string& term, const std::function<void(const TClick&)>& onClick) {
  TPlainWindow window;
  window.Term = term;
  for (int i = 0; i < kMaxClicks; ++i) {
    const std::string before = window.Term;
    // Only each click's own lines are wanted; the memos need not keep the earlier ones.
    window.Lines.clear();
    window.ListingMemo.clear();
    const TClick click = window.Click();
    onClick(click);
    if (click.Outcome.End == TStepEnd::Fault || click.Outcome.End == TStepEnd::CompileError)
      return false;
    if (!click.Enabled || click.Term == before) break;
  }
  return true;
}

std::vector<std::string> SolutionLines(const std::string& term) {
  std::vector<std::string> lines;
  ClickThrough(term, [&](const TClick& click) {
    lines.insert(lines.end(), click.Lines.begin(), click.Lines.end());
    if (const std::optional<std::string> message = click.Message())
      lines.push_back("Fehler: " + *message);
  });
  return lines;
}

std::string DefaultSheetTitle(int level) {
  return "Termvereinfachung – Stufe " + std::to_string(level);
}

std::string SchoolText(std::string_view term) {
  std::string text;
  text.reserve(term.size() + term.size() / 2);
  // For each "(" still open: whether it is the bracket of an «ABS(», which closes as a bar.
  std::vector<bool> bars;
  for (size_t i = 0; i < term.size(); ++i) {
    const char c = term[i];
    if (c == '*') {
      text += "\xC2\xB7";  // ·
    } else if (c == '/') {
      text += ':';
    } else if (term.substr(i, 4) == "ABS(") {
      text += '|';
      bars.push_back(true);
      i += 3;
    } else if (c == '(') {
      text += c;
      bars.push_back(false);
    } else if (c == ')' && !bars.empty()) {
      text += bars.back() ? '|' : ')';
      bars.pop_back();
    } else {
      text += c;
    }
  }
  return text;
}

namespace {

// A line of a solution that is a term: not the remarks of an uneven division nor a message.
bool IsTermLine(const std::string& line) {
  return line != kUnevenDivision1 && line != kUnevenDivision2 && !line.starts_with("Fehler");
}

}  // namespace

TSheetCode SheetCodeOf(const TSheetOptions& options) {
  return {options.Level, options.Count, options.Seed};
}

std::vector<std::string> SheetTasksOf(const TSheetCode& code, bool schoolSigns) {
  std::vector<std::string> tasks;
  tasks.reserve(static_cast<size_t>(std::max(code.Count, 0)));
  TTaskGenerator generator(code.Number);
  for (int i = 0; i < code.Count; ++i) {
    std::string task = generator.Next(code.Level);
    tasks.push_back(schoolSigns ? SchoolText(task) : std::move(task));
  }
  return tasks;
}

TSheet MakeSheet(TSheetOptions options) {
  if (options.Title.empty()) options.Title = DefaultSheetTitle(options.Level);
  TSheet sheet;
  // The solutions are the step's, clicked on the task in its own signs.
  for (const std::string& task : SheetTasksOf(SheetCodeOf(options), false)) {
    std::vector<std::string> solution = SolutionLines(task);
    if (options.SchoolSigns) {
      for (std::string& line : solution) {
        if (IsTermLine(line)) line = SchoolText(line);
      }
    }
    sheet.Tasks.push_back(options.SchoolSigns ? SchoolText(task) : task);
    sheet.Solutions.push_back(std::move(solution));
  }
  sheet.Options = std::move(options);
  return sheet;
}

std::string SheetCodeText(const TSheetCode& code) {
  return std::to_string(code.Level) + "-" + std::to_string(code.Count) + "-" +
         std::to_string(code.Number);
}

namespace {

constexpr std::string_view kCodeLabel = "Blatt:";

}  // namespace

std::string SheetCodeLine(const TSheetCode& code) {
  return "# " + std::string(kCodeLabel) + " " + SheetCodeText(code);
}

std::optional<std::string_view> SheetCodeInLine(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('#')) return std::nullopt;
  line = TrimBlanks(line.substr(1));
  if (!line.starts_with(kCodeLabel)) return std::nullopt;
  return TrimBlanks(line.substr(kCodeLabel.size()));
}

std::optional<TSheetCode> ReadSheetCode(std::string_view text) {
  text = TrimBlanks(text);
  // Three numbers of digits only, joined by "-": no sign, no blank, nothing after.
  const auto number = [&text](auto& value, bool last) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop == text.data() ||
        !std::isdigit(static_cast<unsigned char>(text.front())))
      return false;
    text.remove_prefix(static_cast<size_t>(stop - text.data()));
    if (last) return text.empty();
    if (text.empty() || text.front() != '-') return false;
    text.remove_prefix(1);
    return true;
  };
  TSheetCode code;
  if (!number(code.Level, false) || !number(code.Count, false) || !number(code.Number, true))
    return std::nullopt;
  if (code.Level < kFirstLevel || code.Level > kLastLevel || code.Count < 1 ||
      code.Count > kMaxSheetTasks)
    return std::nullopt;
  return code;
}

std::string SheetText(const TSheet& sheet) {
  std::string text = "# Kalvora-Arbeitsblatt: " + sheet.Options.Title +
                     "\n# Stufe: " + std::to_string(sheet.Options.Level) +
                     "\n# Nummer: " + std::to_string(sheet.Options.Seed) + "\n" +
                     SheetCodeLine(SheetCodeOf(sheet.Options)) + "\n";
  for (const std::string& task : sheet.Tasks)
    text += task + "\n";
  return text;
}

std::vector<TSheetLine> SheetLayout(const TSheet& sheet) {
  const std::string number = "Nummer: " + std::to_string(sheet.Options.Seed);
  std::vector<TSheetLine> layout = {{TSheetLineKind::Title, "", sheet.Options.Title, 0},
                                    {TSheetLineKind::Fields, "", "", 0},
                                    {TSheetLineKind::Number, "", number, 0}};
  int group = 1;
  for (size_t i = 0; i < sheet.Tasks.size(); ++i, ++group) {
    layout.push_back({TSheetLineKind::Task, std::to_string(i + 1) + ".", sheet.Tasks[i], group});
    for (size_t r = 0; r < sheet.Solutions[i].size() + 1; ++r)
      layout.push_back({TSheetLineKind::Ruled, "", "", group});
  }
  if (!sheet.Options.Key) return layout;
  layout.push_back({TSheetLineKind::NewPage, "", "", group++});
  layout.push_back({TSheetLineKind::KeyTitle, "", "Lösungen", group});
  layout.push_back({TSheetLineKind::Number, "", number, group++});
  for (size_t i = 0; i < sheet.Tasks.size(); ++i, ++group) {
    const std::vector<std::string>& lines = sheet.Solutions[i];
    for (size_t k = 0; k < lines.size(); ++k) {
      layout.push_back(
          {TSheetLineKind::Solution, k == 0 ? std::to_string(i + 1) + "." : "", lines[k], group});
    }
  }
  return layout;
}

}  // namespace kalvora
