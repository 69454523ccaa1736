// The page's way into the Qt-free code: the practice session and the step's plain window,
// with lists passed as JSON text so that the page needs no knowledge of C++ types. Every
// verdict, hint, task and German text comes from the same code as the desktop's.
#include <emscripten/bind.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "practice/record.h"
#include "practice/session.h"
#include "practice/tasks.h"
#include "practice/work_file.h"
#include "step/plain_window.h"
#include "teacher/sheet.h"

namespace kalvora {
namespace {

using nlohmann::json;

// Text from the page is UTF-16 turned into UTF-8 by embind; text that is not valid UTF-8
// must not make the JSON writer throw.
std::string Dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

TDisplay DisplayOf(const std::string& text) {
  const json in = json::parse(text);
  TDisplay display;
  display.Lines = in.at("lines").get<std::vector<std::string>>();
  for (const auto& letter : in.at("roles").get<std::string>())
    display.Roles.push_back(RoleOfLetter(letter));
  display.Caret = in.at("caret").get<size_t>();
  return display;
}

TMoment MomentOf(const std::string& local, double milliseconds) {
  return {local, static_cast<int64_t>(milliseconds)};
}

json LevelJson(const TLevelState& state) {
  json tasks = json::array();
  for (const auto& [task, level] : state.Tasks)
    tasks.push_back({task, level});
  return {{"current", state.Current}, {"row", state.Row}, {"tasks", tasks}};
}

// The seed of the session's tasks: seed when it is one (the page's ?seed=), else the clock's
// milliseconds.
uint64_t SessionSeed(const std::string& seed, double milliseconds) {
  if (const std::optional<uint64_t> chosen = ParseSeed(seed)) return *chosen;
  // A double outside uint64_t's range (or NaN) has no conversion to it.
  return milliseconds >= 0 && milliseconds < 0x1p63 ? static_cast<uint64_t>(milliseconds) : 0;
}

// The session and the step together, as the window holds them.
class TWebTutor {
 public:
  TWebTutor(const std::string& seed, double milliseconds)
      : Session(SessionSeed(seed, milliseconds)) {}

  // One click of "&Rechenschritt" with term in the Term field.
  std::string Step(const std::string& term) {
    Window.Term = term;
    Window.Lines.clear();
    // The page shows no listing: the memo of a click is not kept for the next.
    Window.ListingMemo.clear();
    const TClick click = Window.Click();
    json out = {{"lines", click.Lines},
                {"term", click.Term},
                {"enabled", click.Enabled},
                {"beeps", click.Beeps}};
    if (const auto message = click.Message()) out["message"] = *message;
    return Dump(out);
  }

  std::string NewTask(const std::string& lines, const std::string& local, double ms) {
    const TNewTask task =
        Session.NewTask(json::parse(lines).get<std::vector<std::string>>(), MomentOf(local, ms));
    return Dump({{"task", task.Task}, {"lines", task.Lines}, {"taskLine", task.TaskLine}});
  }

  std::string Check(const std::string& display, const std::string& local, double ms) {
    const TCheckAnswer answer = Session.Check(DisplayOf(display), MomentOf(local, ms));
    const TBlockCheck& check = answer.Check;
    json out = {{"message", answer.Message},
                {"warning", check.Warning},
                {"first", check.First},
                {"block", !check.Verdicts.empty()},
                {"levelMoved", answer.LevelMoved}};
    if (check.FirstWrong) out["firstWrong"] = *check.FirstWrong;
    if (answer.Entry) out["entry"] = RecordLine(*answer.Entry);
    return Dump(out);
  }

  std::string Hint(const std::string& display) {
    const THintAnswer answer = Session.Hint(DisplayOf(display));
    const THint& hint = answer.Hint;
    json marks = json::array();
    for (const auto& [first, end] : hint.Marks)
      marks.push_back({first, end});
    return Dump({{"message", hint.Message},
                 {"stage", answer.Stage},
                 {"first", hint.First},
                 {"end", hint.End},
                 {"hasTerm", hint.HasTerm},
                 {"line", hint.Line},
                 {"mark", answer.Mark},
                 {"marks", marks},
                 {"writeNext", answer.WriteNext},
                 {"strike", answer.Strike},
                 {"writeAfter", answer.WriteAfter},
                 {"next", hint.Next}});
  }

  // The tasks of a sheet put into the display: their checks move no level and make no record
  // entry.
  void SheetGiven(const std::string& tasks) {
    Session.SheetGiven(json::parse(tasks).get<std::vector<std::string>>());
  }
  // The sheet of a code kept with the work or read from a saved file, as given once more: the
  // tasks of a valid code; nothing for another text.
  void SheetKept(const std::string& code) {
    if (const std::optional<TSheetCode> read = ReadSheetCode(code))
      Session.SheetGiven(SheetTasksOf(*read));
  }

  int Level() const { return Session.Level(); }
  std::string LevelState() const { return Dump(LevelJson(Session.LevelState())); }
  // False when state is not a level this page kept.
  bool RestoreLevel(const std::string& state) {
    try {
      const json in = json::parse(state);
      TLevelState level;
      level.Current = in.at("current").get<int>();
      level.Row = in.at("row").get<int>();
      for (const auto& task : in.at("tasks"))
        level.Tasks.emplace_back(task.at(0).get<std::string>(), task.at(1).get<int>());
      if (level.Current < kFirstLevel || level.Current > kLastLevel) return false;
      Session.RestoreLevel(std::move(level));
      return true;
    } catch (const json::exception&) {
      return false;
    }
  }

 private:
  TPracticeSession Session;
  TPlainWindow Window;
};

// The progress of the record's lines for the days given (YYYY-MM-DD, the last one today).
std::string Progress(const std::string& record, const std::string& days) {
  const TRecordRead read = ReadRecordText(record);
  const TProgress progress =
      Summarize(read.Entries, json::parse(days).get<std::vector<std::string>>());
  json out = {{"today", progress.TodayPerLevel}, {"all", progress.AllPerLevel}};
  json dayList = json::array();
  for (const auto& day : progress.Days)
    dayList.push_back({{"date", day.Date},
                       {"rightFirst", day.RightFirst},
                       {"rightLater", day.RightLater},
                       {"notRight", day.NotRight}});
  out["days"] = dayList;
  json mistakes = json::array();
  for (const auto& mistake : progress.Mistakes)
    mistakes.push_back(
        {{"reason", mistake.Reason}, {"rule", mistake.Rule}, {"count", mistake.Count}});
  out["mistakes"] = mistakes;
  return Dump(out);
}

// The saved text file of the display's text with a role letter per line and the code of the
// sheet its tasks come from ("" when none).
std::string SavedText(const std::string& name, const std::string& date, const std::string& text,
                      const std::string& roles, const std::string& sheet) {
  return SavedTextFile(name, date, {text, roles, sheet});
}

// What a text file puts into the display: its text and a role letter per line.
std::string Opened(const std::string& file) {
  const TSavedDisplay opened = OpenedText(file);
  return Dump({{"text", opened.Text}, {"roles", opened.Roles}, {"sheet", opened.Sheet}});
}

json GivenJson(const TGivenSheet& given) {
  return {{"tasks", given.Tasks}, {"code", given.Code}, {"message", given.Message}};
}

// «Arbeitsblatt…»: the sheet of the code the pupil typed, or of a sheet's text file.
std::string SheetByCode(const std::string& typed) {
  return Dump(GivenJson(SheetOfCode(typed)));
}
std::string SheetByFile(const std::string& file) {
  return Dump(GivenJson(SheetOfFile(file)));
}

}  // namespace
}  // namespace kalvora

EMSCRIPTEN_BINDINGS(kalvora) {
  using namespace kalvora;
  emscripten::class_<TWebTutor>("Tutor")
      .constructor<std::string, double>()
      .function("step", &TWebTutor::Step)
      .function("newTask", &TWebTutor::NewTask)
      .function("check", &TWebTutor::Check)
      .function("hint", &TWebTutor::Hint)
      .function("sheetGiven", &TWebTutor::SheetGiven)
      .function("sheetKept", &TWebTutor::SheetKept)
      .function("level", &TWebTutor::Level)
      .function("levelState", &TWebTutor::LevelState)
      .function("restoreLevel", &TWebTutor::RestoreLevel);
  emscripten::function("progress", &Progress);
  emscripten::function("savedTextFile", &SavedText);
  emscripten::function("openedText", &Opened);
  emscripten::function("sheetByCode", &SheetByCode);
  emscripten::function("sheetByFile", &SheetByFile);
}
