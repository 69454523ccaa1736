#include "teacher/grade.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "check/marks.h"
#include "check/text_lines.h"
#include "engine/compiler.h"
#include "practice/csv.h"
#include "practice/work_file.h"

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
    if (!IsBlankLine(line) && !IsSkippedLine(line))
      tasks.emplace_back(TrimBlanks(ReadMark(line).Text));
  }
  return tasks;
}

std::string SheetFileCode(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (const std::optional<std::string_view> text = SheetCodeInLine(line)) {
      const std::optional<TSheetCode> code = ReadSheetCode(*text);
      return code ? SheetCodeText(*code) : std::string();
    }
  }
  return {};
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
    case TGradeStatus::Shown:
      return "shown";
  }
  return "";
}

struct TGrader::TSheetTasks {
  std::string Code;
  std::vector<std::string> Tasks;
  std::map<std::string, std::vector<size_t>> Numbers;  // TaskKey -> indices into Tasks
};

namespace {

std::unique_ptr<TGrader::TSheetTasks> MakeSheetTasks(std::vector<std::string> tasks,
                                                     std::string code) {
  auto sheet = std::make_unique<TGrader::TSheetTasks>();
  sheet->Code = std::move(code);
  sheet->Tasks = std::move(tasks);
  for (size_t i = 0; i < sheet->Tasks.size(); ++i)
    sheet->Numbers[TaskKey(sheet->Tasks[i])].push_back(i);
  return sheet;
}

// A block of the file as it was read, before the sheet is known: the row so far (its Task
// the task line as the pupil wrote it), and whether that line could be read at all.
struct TBlockRow {
  TGradeRow Row;
  bool Readable = false;
};

}  // namespace

TGrader::TGrader(std::vector<std::string> sheetTasks, std::string code)
    : Given(MakeSheetTasks(std::move(sheetTasks), std::move(code))),
      Checker(std::make_unique<TStepChecker>()) {}

TGrader::TGrader() : NoSheet(MakeSheetTasks({}, {})), Checker(std::make_unique<TStepChecker>()) {}

TGrader::~TGrader() = default;

size_t TGrader::TaskCount() const {
  return Given ? Given->Tasks.size() : 0;
}

const std::string& TGrader::KeyOf(const std::string& task) {
  constexpr size_t kMostKeys = 4096;  // a file of ever new lines must not fill the memory
  const auto known = Keys.find(task);
  if (known != Keys.end()) return known->second;
  if (Keys.size() >= kMostKeys) Keys.clear();
  return Keys.emplace(task, TaskKey(task)).first->second;
}

const TGrader::TSheetTasks& TGrader::SheetOf(const TSheetCode& code) {
  const std::string text = SheetCodeText(code);
  std::unique_ptr<TSheetTasks>& sheet = Named[text];
  if (!sheet) sheet = MakeSheetTasks(SheetTasksOf(code), text);
  return *sheet;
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
  std::optional<std::string> codeLine;  // what the first «# Blatt:» line holds

  // A row for each block, the file's largest part in memory: queues, which neither grow by
  // doubling nor hold a row once it has moved on. The blocks are matched to the sheet's
  // tasks only once the whole file is read, since the line that names the sheet may come
  // anywhere in it.
  std::deque<TBlockRow> blocks;
  // The block being read: its row, its lines so far, whether its task line has come (struck
  // lines before it are none), and its lines after the task that the pupil wrote.
  TBlockRow block;
  size_t lines = 0;
  bool taskRead = false;
  bool taskGiven = false;  // the task line is marked «Aufgabe»: the program wrote it
  size_t ownLines = 0;
  size_t linesAfterTask = 0;  // not struck
  const auto endBlock = [&] {
    const TBlockCheck check = Checker->EndBlock();
    TGradeRow& row = block.Row;
    row.Status = check.FirstWrong ? TGradeStatus::Wrong
                 : check.Finished ? TGradeStatus::Right
                                  : TGradeStatus::Unfinished;
    // A task the program wrote and nothing below it: not begun, as if it had no block (a
    // sheet in the window puts every task into the display).
    if (row.Status == TGradeStatus::Unfinished && taskGiven && linesAfterTask == 0)
      row.Status = TGradeStatus::Missing;
    if (row.Status == TGradeStatus::Right && ownLines == 0) row.Status = TGradeStatus::Shown;
    // Right, though steps were skipped: the teacher sees it, the pupil is not blamed.
    if (row.Status == TGradeStatus::Right && check.Ahead) row.Detail = KindName(TLineKind::Ahead);
    blocks.push_back(std::move(block));
  };

  std::string text;
  TBlockHandlers handlers;
  handlers.Begin = [&] {
    Checker->StartBlock("x", "y");
    block = {};
    lines = 0;
    taskRead = false;
    taskGiven = false;
    ownLines = 0;
    linesAfterTask = 0;
  };
  handlers.Take = [&](const TInputLine& line, TLineRole role) {
    text = latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text);
    // Read as Latin-1, a line may grow past the longest the check reads.
    const uint64_t length = line.TooLong() ? line.Length : text.size();
    const bool tooLong = length > kLongestLine;
    TGradeRow& row = block.Row;
    if (role == TLineRole::Shown) ++row.Help;
    if (role != TLineRole::Struck && !taskRead) {
      taskRead = true;
      taskGiven = role == TLineRole::Task;
      block.Readable = !tooLong;
      row.Task = tooLong ? LongLineStart(text) : std::string(TrimBlanks(text));
    } else if (role != TLineRole::Struck) {
      ++linesAfterTask;
      if (role == TLineRole::Pupil) ++ownLines;
    }
    ++lines;
    const TLineVerdict& verdict = Checker->NextLine(text, length, role);
    if (verdict.Kind == TLineKind::Wrong && row.WrongLine == 0) {
      row.WrongLine = lines;
      row.WrongText = tooLong ? LongLineStart(text) : text;
      row.Reason = ReasonName(verdict.Reason);
      row.Detail = !verdict.Rule.empty() ? verdict.Rule : verdict.Operation;
    }
  };
  handlers.End = endBlock;
  handlers.Skip = [&](const TInputLine& line) {
    if (name && codeLine) return;
    const std::string comment = latin1 ? Latin1ToUtf8(line.Text) : AsUtf8(line.Text);
    if (!name) name = NameInComment(comment);
    if (!codeLine) {
      if (const std::optional<std::string_view> code = SheetCodeInLine(comment)) codeLine = *code;
    }
  };
  handlers.FinishedTask = [this] { return Checker->FinishedTask(); };
  // A file that is no text is read no further: none of its lines is a pupil's.
  ForEachBlock(
      [&reader](TInputLine& line) {
        return reader.NotText() == TNotText::Text && reader.Next(line);
      },
      handlers);
  grade.Pupil = name ? *name : AsUtf8(FileNameOnly(fileName));
  grade.NotText = reader.NotText();
  if (grade.NotText != TNotText::Text) return grade;

  const TSheetTasks* sheet = Given.get();
  if (!sheet) {
    const std::optional<TSheetCode> code = codeLine ? ReadSheetCode(*codeLine) : std::nullopt;
    grade.Found = code ? TSheetFound::Named : codeLine ? TSheetFound::NoCode : TSheetFound::None;
    if (codeLine && !code) grade.BadCode = *codeLine;
    sheet = code ? &SheetOf(*code) : NoSheet.get();
  } else if (codeLine) {
    // A neighbour's sheet graded against the one given is all «not-on-sheet»: the teacher is
    // told why.
    const std::optional<TSheetCode> own = ReadSheetCode(*codeLine);
    if (!own || SheetCodeText(*own) != sheet->Code) grade.OtherSheet = *codeLine;
  }
  grade.Sheet = sheet->Code;

  // The same task twice on the sheet: the first block answers the first of them, and so on;
  // any further block is another try at the last.
  const std::vector<std::string>& tasks = sheet->Tasks;
  std::vector<std::deque<TGradeRow>> answers(tasks.size());
  std::deque<TGradeRow> strays;
  std::map<std::string, size_t> taken;  // TaskKey -> blocks matched so far
  for (; !blocks.empty(); blocks.pop_front()) {
    TBlockRow& read = blocks.front();
    TGradeRow& row = read.Row;
    const std::string* key = read.Readable ? &KeyOf(row.Task) : nullptr;
    const auto numbers = key ? sheet->Numbers.find(*key) : sheet->Numbers.end();
    if (numbers == sheet->Numbers.end()) {
      row.Status = TGradeStatus::NotOnSheet;
      strays.push_back(std::move(row));
      continue;
    }
    const std::vector<size_t>& indices = numbers->second;
    const size_t index = indices[std::min(taken[*key]++, indices.size() - 1)];
    row.Number = index + 1;
    row.Task = tasks[index];
    answers[index].push_back(std::move(row));
  }

  for (size_t index = 0; index < tasks.size(); ++index) {
    if (answers[index].empty()) {
      TGradeRow& missing = answers[index].emplace_back();
      missing.Number = index + 1;
      missing.Task = tasks[index];
      missing.Status = TGradeStatus::Missing;
    }
  }
  // Each row leaves its queue as it joins the result: the rows are never in memory twice.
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
    grade.Help += row.Help;
  }
  return grade;
}

std::string CsvRow(const std::string& pupil, const std::string& sheet, const TGradeRow& row) {
  std::string line = CsvField(pupil);
  const std::string fields[] = {
      sheet,
      row.Number ? std::to_string(row.Number) : std::string(),
      row.Task,
      StatusName(row.Status),
      std::to_string(row.Help),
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

}  // namespace kalvora
