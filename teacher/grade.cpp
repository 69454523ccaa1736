#include "teacher/grade.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "check/text_lines.h"
#include "engine/compiler.h"
#include "practice/work_file.h"
#include "practice/csv.h"

namespace kalvora {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The task in the compiler's signs, every blank dropped.
std::string CompilerText(std::string_view task) {
  TSchoolReading reading;
  ReadSchoolNotation(task, TBlankRule::Drop, true, reading);
  return std::move(reading.Text);
}

}  // namespace

std::vector<std::string> FileLines(std::string_view data) {
  // Dropped before the text is read as Latin-1, where it would become three letters.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (StartsWith(data, kByteOrderMark)) data.remove_prefix(kByteOrderMark.size());
  return SplitLines(AsUtf8(data));
}

std::vector<std::string> SheetTasks(const std::vector<std::string>& lines) {
  std::vector<std::string> tasks;
  for (const std::string& line : lines) {
    if (!IsBlankLine(line) && !IsSkippedLine(line)) tasks.emplace_back(TrimBlanks(line));
  }
  return tasks;
}

std::optional<std::string> NameInComment(std::string_view line) {
  // The line the window writes at the top of a saved display, read as the window reads it.
  std::optional<TNameLine> read = ReadNameLine(line);
  if (!read || read->Name.empty()) return std::nullopt;
  return std::move(read->Name);
}

namespace {

std::string FileNameOnly(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

std::string PupilName(const std::vector<std::string>& lines, const std::string& fileName) {
  for (const std::string& line : lines) {
    if (std::optional<std::string> name = NameInComment(line)) return *name;
  }
  return FileNameOnly(fileName);
}

std::string LongLineStart(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  size_t cut = std::min(text.size(), kKeptOfLongLine);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";  // …
}

std::string TaskKey(std::string_view task) {
  const std::string text = CompilerText(task);
  TCompileResult compiled;
  Compile(text, "x", "y", compiled);
  if (compiled.ErrorKind != TCompileError::None) return "text:" + text;
  const auto code = compiled.CodeBuffer.begin();
  return "code:" + std::string(code, code + compiled.CodeLength);
}

const char* StatusName(TGradeStatus status) {
  switch (status) {
    case TGradeStatus::Right:
      return "right";
    case TGradeStatus::Wrong:
      return "wrong";
    case TGradeStatus::Unfinished:
      return "unfinished";
    case TGradeStatus::Missing:
      return "missing";
    case TGradeStatus::NotOnSheet:
      return "not-on-sheet";
  }
  return "";
}

TGrader::TGrader(std::vector<std::string> sheetTasks)
    : Tasks(std::move(sheetTasks)), Checker(std::make_unique<TStepChecker>()) {
  for (size_t i = 0; i < Tasks.size(); ++i)
    Numbers[TaskKey(Tasks[i])].push_back(i);
}

TGrader::~TGrader() = default;

const std::string& TGrader::KeyOf(const std::string& task) {
  constexpr size_t kMostKeys = 4096;  // a file of ever new lines must not fill the memory
  const auto known = Keys.find(task);
  if (known != Keys.end()) return known->second;
  if (Keys.size() >= kMostKeys) Keys.clear();
  return Keys.emplace(task, TaskKey(task)).first->second;
}

TPupilGrade TGrader::Grade(std::string_view data, const std::string& fileName) {
  // Whether the file is UTF-8 is known before its first line is read.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view text = StartsWith(data, kByteOrderMark) ? data.substr(3) : data;
  TLineReader reader(ReadFromText(data));
  return Grade(reader, fileName, !IsValidUtf8(text));
}

TPupilGrade TGrader::Grade(TLineReader& reader, const std::string& fileName, bool latin1) {
  TPupilGrade grade;
  grade.File = fileName;
  std::optional<std::string> name;

  // A row for each block, the file's largest part in memory: queues, which neither grow by
  // doubling nor hold a row once it has moved on to grade.Rows.
  std::vector<std::deque<TGradeRow>> answers(Tasks.size());
  std::deque<TGradeRow> strays;
  std::map<std::string, size_t> taken;  // TaskKey -> blocks matched so far
  // The block being read: its task line (nullopt when it is too long to be read, and so on
  // no sheet), the row so far, its lines so far, the line being read.
  std::optional<std::string> task;
  TGradeRow row;
  size_t lines = 0;
  const auto endBlock = [&] {
    const TBlockCheck check = Checker->EndBlock();
    row.Status = check.FirstWrong ? TGradeStatus::Wrong
                 : check.Finished ? TGradeStatus::Right
                                  : TGradeStatus::Unfinished;
    // Right, though steps were skipped: the teacher sees it, the pupil is not blamed.
    if (row.Status == TGradeStatus::Right && check.Ahead) row.Detail = KindName(TLineKind::Ahead);
    const std::string key = task ? KeyOf(*task) : std::string();
    const auto numbers = task ? Numbers.find(key) : Numbers.end();
    if (numbers == Numbers.end()) {
      if (task) row.Task = std::string(TrimBlanks(*task));
      row.Status = TGradeStatus::NotOnSheet;
      strays.push_back(std::move(row));
    } else {
      // The same task twice on the sheet: the first block answers the first of them, and
      // so on; any further block is another try at the last.
      const std::vector<size_t>& indices = numbers->second;
      const size_t index = indices[std::min(taken[key]++, indices.size() - 1)];
      row.Number = index + 1;
      row.Task = Tasks[index];
      answers[index].push_back(std::move(row));
    }
  };

  std::string text;
  TBlockHandlers handlers;
  handlers.Begin = [&] {
    Checker->StartBlock("x", "y");
    row = {};
    lines = 0;
    task.reset();
  };
  handlers.Take = [&](const TInputLine& line) {
    text = latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text);
    // Read as Latin-1, a line may grow past the longest the check reads.
    const uint64_t length = line.TooLong() ? line.Length : text.size();
    const bool tooLong = length > kLongestLine;
    if (lines == 0) {
      if (!tooLong) task = text;
      if (tooLong) row.Task = LongLineStart(text);
    }
    ++lines;
    const TLineVerdict& verdict = Checker->NextLine(text, length);
    if (verdict.Kind == TLineKind::Wrong && row.WrongLine == 0) {
      row.WrongLine = lines;
      row.WrongText = tooLong ? LongLineStart(text) : text;
      row.Reason = ReasonName(verdict.Reason);
      row.Detail = !verdict.Rule.empty() ? verdict.Rule : verdict.Operation;
    }
  };
  handlers.End = endBlock;
  handlers.Skip = [&](const TInputLine& line) {
    if (!name) name = NameInComment(latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text));
  };
  ForEachBlock([&reader](TInputLine& line) { return reader.Next(line); }, handlers);
  grade.Pupil = name ? *name : AsUtf8(FileNameOnly(fileName));

  size_t rows = strays.size();
  for (size_t index = 0; index < Tasks.size(); ++index) {
    if (answers[index].empty()) {
      TGradeRow& missing = answers[index].emplace_back();
      missing.Number = index + 1;
      missing.Task = Tasks[index];
      missing.Status = TGradeStatus::Missing;
    }
    rows += answers[index].size();
  }
  grade.Rows.reserve(rows);
  const auto moveOn = [&grade](std::deque<TGradeRow>& queue) {
    for (; !queue.empty(); queue.pop_front())
      grade.Rows.push_back(std::move(queue.front()));
  };
  for (std::deque<TGradeRow>& queue : answers)
    moveOn(queue);
  moveOn(strays);
  for (const TGradeRow& row : grade.Rows) {
    ++grade.Counts[static_cast<size_t>(row.Status)];
    if (row.WrongLine != 0) ++grade.Mistakes[row.Reason];
  }
  return grade;
}

std::string CsvRow(const std::string& pupil, const TGradeRow& row) {
  std::string line = CsvField(pupil);
  const std::string fields[] = {
      row.Number ? std::to_string(row.Number) : std::string(),
      row.Task,
      StatusName(row.Status),
      row.WrongLine ? std::to_string(row.WrongLine) : std::string(),
      row.WrongText,
      row.Reason,
      row.Detail,
  };
  for (const std::string& field : fields) {
    line += ',';
    line += CsvField(field);
  }
  line += '\n';
  return line;
}

std::string SummaryCsv(const std::vector<TPupilGrade>& pupils) {
  std::string text = "\npupil,right,wrong,unfinished,missing,not-on-sheet\n";
  std::map<std::string, size_t> mistakes;
  for (const TPupilGrade& pupil : pupils) {
    text += CsvField(pupil.Pupil);
    for (const size_t count : pupil.Counts) {
      text += ',';
      text += std::to_string(count);
    }
    text += '\n';
    for (const auto& [reason, count] : pupil.Mistakes)
      mistakes[reason] += count;
  }
  text += "\nmistake,count\n";
  for (const auto& [reason, count] : mistakes)
    text += CsvField(reason) + "," + std::to_string(count) + "\n";
  return text;
}

}  // namespace kalvora
