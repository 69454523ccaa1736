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
#include "practice/work_file.h"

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

// Where the bracket that opens at each position of line closes; npos for the others.
std::vector<size_t> MatchingBrackets(std::string_view line) {
  std::vector<size_t> match(line.size(), std::string::npos);
  std::vector<size_t> open;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '(') {
      open.push_back(i);
    } else if (line[i] == ')' && !open.empty()) {
      match[open.back()] = i;
      open.pop_back();
    }
  }
  return match;
}

// The end of the operand that begins at i: a number, or a bracket or «ABS(…)» with its
// closing bracket; npos when none begins there.
size_t OperandEnd(std::string_view line, size_t i, const std::vector<size_t>& match) {
  if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
      ++i;
    return i;
  }
  if (line.substr(i, 4) == "ABS(") i += 3;
  if (i < line.size() && line[i] == '(' && match[i] != std::string::npos) return match[i] + 1;
  return std::string::npos;
}

// line without the brackets around «-operand» where nothing but an opening bracket or the
// line's start comes before them: the step writes «(-165)» and «(-78)/6», the tasks «-165»
// and «-78/6». The value stays, as -(a*b) = (-a)*b and division rounds towards zero.
std::string WithoutStepBrackets(std::string_view line) {
  const std::vector<size_t> match = MatchingBrackets(line);
  std::vector<bool> dropped(line.size(), false);
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (dropped[i]) continue;
    const size_t close = match[i];
    if (line[i] == '(' && close != std::string::npos && (text.empty() || text.back() == '(') &&
        i + 1 < line.size() && line[i + 1] == '-' && OperandEnd(line, i + 2, match) == close) {
      dropped[close] = true;
      continue;
    }
    text += line[i];
  }
  return text;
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

std::vector<std::string> KeyLines(const std::string& task,
                                  const std::vector<std::string>& solution) {
  std::vector<std::string> lines = {task};
  // The solution's first line is the task as the step writes it.
  for (size_t k = 1; k < solution.size(); ++k)
    lines.push_back(IsTermLine(solution[k]) ? WithoutStepBrackets(solution[k]) : solution[k]);
  return lines;
}

TSheet MakeSheet(TSheetOptions options) {
  if (options.Title.empty()) options.Title = DefaultSheetTitle(options.Level);
  TSheet sheet;
  // The solutions are the step's, clicked on the task in its own signs.
  for (const std::string& task : SheetTasksOf(SheetCodeOf(options), false)) {
    std::vector<std::string> solution = SolutionLines(task);
    std::vector<std::string> key = KeyLines(task, solution);
    if (options.SchoolSigns) {
      for (std::vector<std::string>* lines : {&solution, &key}) {
        for (std::string& line : *lines) {
          if (IsTermLine(line)) line = SchoolText(line);
        }
      }
    }
    sheet.Tasks.push_back(options.SchoolSigns ? SchoolText(task) : task);
    sheet.Solutions.push_back(std::move(solution));
    sheet.Key.push_back(std::move(key));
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

TGivenSheet SheetOfCode(std::string_view typed) {
  TGivenSheet given;
  const std::optional<TSheetCode> code = ReadSheetCode(typed);
  if (!code) {
    given.Message = "„" + std::string(TrimBlanks(typed)) +
                    "“ ist kein Code eines Arbeitsblatts. Ein Code sieht so aus: 2-12-4711 "
                    "(Stufe, Anzahl der Aufgaben, Nummer).";
    return given;
  }
  given.Tasks = SheetTasksOf(*code);
  given.Code = SheetCodeText(*code);
  return given;
}

TGivenSheet SheetOfFile(std::string_view file) {
  const TSavedDisplay read = OpenedText(file);
  TGivenSheet given;
  given.Code = read.Sheet;
  std::string_view text = read.Text;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const auto named = SheetCodeInLine(line)) {
      given.Code = *named;
      continue;
    }
    if (IsBlankLine(line) || IsSkippedLine(line)) continue;
    given.Tasks.emplace_back(line);
  }
  if (given.Tasks.empty()) given.Message = "In dieser Datei stehen keine Aufgaben.";
  return given;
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

}  // namespace kalvora
