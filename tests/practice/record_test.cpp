// The practice record's lines, its CSV, the data folder and the progress it sums up.
#include "practice/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalvora {
namespace {

TRecordEntry Entry(std::string time, std::string task, int level, TRecordResult result,
                   std::string reason = "", std::string rule = "") {
  TRecordEntry entry;
  entry.Time = std::move(time);
  entry.Task = std::move(task);
  entry.Level = level;
  entry.Result = result;
  entry.Reason = std::move(reason);
  entry.Rule = std::move(rule);
  return entry;
}

TEST(Record, LineRoundTrip) {
  TRecordEntry wrong = Entry("2026-12-15T18:03:12+01:00", "6+7*9+10", 1, TRecordResult::Wrong,
                             "order", "Punkt vor Strich");
  wrong.Hints = 2;
  wrong.Seconds = 95;
  TRecordEntry open = Entry("2026-12-15T18:04:00+01:00", "ABS(-3)-(-(2))", 3, TRecordResult::Open);
  const TRecordEntry finished =
      Entry("2026-12-16T08:00:00-05:00", "2*\"3\",4", 2, TRecordResult::Finished);
  for (const TRecordEntry& entry : {wrong, open, finished}) {
    const std::string line = RecordLine(entry);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(ParseRecordLine(line), entry) << line;
  }
  EXPECT_EQ(RecordLine(wrong),
            "{\"time\":\"2026-12-15T18:03:12+01:00\",\"task\":\"6+7*9+10\",\"level\":1,"
            "\"result\":\"wrong\",\"reason\":\"order\",\"rule\":\"Punkt vor Strich\","
            "\"hints\":2,\"seconds\":95}");
  EXPECT_NE(RecordLine(open).find("\"seconds\":null"), std::string::npos);
  // A task's first check says so; the others leave the field out.
  TRecordEntry first = finished;
  first.First = true;
  EXPECT_EQ(ParseRecordLine(RecordLine(first)), first);
  EXPECT_NE(RecordLine(first).find(",\"first\":true}"), std::string::npos);
  EXPECT_EQ(RecordLine(finished).find("first"), std::string::npos);
}

TEST(Record, DamagedLinesAreNoEntries) {
  const std::string good =
      "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":0}";
  ASSERT_TRUE(ParseRecordLine(good));
  for (const std::string line : {
           "",
           "not json",
           "[1,2]",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":0",
           "{\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":0}",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":4,\"result\":\"open\",\"hints\":0}",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":\"1\",\"result\":\"open\",\"hints\":0}",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"maybe\",\"hints\":0}",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":-1}",
           "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":1.5}",
           "{\"time\":\"t\",\"task\":\"\xff\",\"level\":1,\"result\":\"open\",\"hints\":0}",
       })
    EXPECT_FALSE(ParseRecordLine(line)) << line;
}

TEST(Record, AFileWithDamagedLinesCountsThem) {
  const std::string good =
      "{\"time\":\"t\",\"task\":\"1+2\",\"level\":1,\"result\":\"open\",\"hints\":0}";
  // A half line left by a full disk, a Windows line end, empty lines, no last line feed.
  const TRecordRead read =
      ReadRecordText(good + "\n{\"time\":\"t\",\"ta\n\n" + good + "\r\n\r\nkaputt\n" + good);
  EXPECT_EQ(read.Entries.size(), 3u);
  EXPECT_EQ(read.Skipped, 2u);
  EXPECT_EQ(ReadRecordText("").Skipped, 0u);
}

TEST(Record, Csv) {
  EXPECT_EQ(RecordCsvHeader(), "time,task,level,result,reason,rule,hints,seconds,first");
  TRecordEntry entry =
      Entry("2026-12-15T18:03:12+01:00", "a,\"b\"", 2, TRecordResult::Wrong, "value");
  entry.Seconds = 7;
  EXPECT_EQ(RecordCsvLine(entry),
            "2026-12-15T18:03:12+01:00,\"a,\"\"b\"\"\",2,wrong,value,,0,7,false");
  entry.Seconds.reset();
  entry.Result = TRecordResult::Finished;
  entry.Reason.clear();
  EXPECT_EQ(RecordCsvLine(entry), "2026-12-15T18:03:12+01:00,\"a,\"\"b\"\"\",2,finished,,,0,,false");
  // A NUL byte from the record's JSON (\u0000) is not written raw, as in the grades' CSV.
  entry.Task = std::string("3\0", 2);
  EXPECT_EQ(RecordCsvLine(entry), "2026-12-15T18:03:12+01:00,3\xE2\x90\x80,2,finished,,,0,,false");
  entry.Task = "a,\"b\"";
  entry.First = true;
  EXPECT_EQ(RecordCsvLine(entry), "2026-12-15T18:03:12+01:00,\"a,\"\"b\"\"\",2,finished,,,0,,true");
}

TEST(Record, DataFolder) {
  struct TCase {
    const char* Kalvora;
    const char* Xdg;
    const char* Home;
    std::string Folder;
  };
  const TCase cases[] = {
      {"/data/k", "/xdg", "/home/a", "/data/k"},
      {nullptr, "/xdg", "/home/a", "/xdg/Kalvora"},
      {nullptr, nullptr, "/home/a", "/home/a/.local/share/Kalvora"},
      {"", "", "/home/a", "/home/a/.local/share/Kalvora"},
      {nullptr, nullptr, nullptr, ""},
  };
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const TCase& c : cases) {
    set("KALVORA_DATA_DIR", c.Kalvora);
    set("XDG_DATA_HOME", c.Xdg);
    set("HOME", c.Home);
    EXPECT_EQ(DataFolder(), c.Folder);
  }
}

// A record written before the first checks were marked: the checks of one text on one day
// are one task.
TEST(Record, ProgressCountsEachTaskOnceADay) {
  using R = TRecordResult;
  const std::vector<TRecordEntry> entries = {
      // Yesterday: one task wrong, then finished (right); one only wrong.
      Entry("2026-12-14T09:00:00+01:00", "1+2*3", 1, R::Wrong, "order", "Punkt vor Strich"),
      Entry("2026-12-14T09:01:00+01:00", "1+2*3", 1, R::Finished),
      Entry("2026-12-14T09:05:00+01:00", "10-3-2", 1, R::Wrong, "order", "von links nach rechts"),
      // Today: two right at level 2, one open, one wrong twice at level 3.
      Entry("2026-12-15T10:00:00+01:00", "(1+2)*3", 2, R::Finished),
      Entry("2026-12-15T10:02:00+01:00", "(4+2)*3", 2, R::Finished),
      Entry("2026-12-15T10:03:00+01:00", "(5+2)*3", 2, R::Open),
      Entry("2026-12-15T10:04:00+01:00", "-(-3)*2", 3, R::Wrong, "value"),
      Entry("2026-12-15T10:05:00+01:00", "-(-3)*2", 3, R::Wrong, "value"),
      // Long ago: counted in all, not in the days.
      Entry("2026-01-01T10:00:00+01:00", "2*3+1", 1, R::Finished),
  };
  const TProgress progress = Summarize(entries, {"2026-12-13", "2026-12-14", "2026-12-15"});
  ASSERT_EQ(progress.Days.size(), 3u);
  EXPECT_EQ(progress.Days[0].Date, "2026-12-13");
  const auto counts = [&](size_t i) {
    const TProgress::TDay& day = progress.Days[i];
    return std::array<int, 3>{day.RightFirst, day.RightLater, day.NotRight};
  };
  EXPECT_EQ(counts(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(counts(1), (std::array<int, 3>{0, 1, 1}));
  EXPECT_EQ(counts(2), (std::array<int, 3>{2, 0, 2}));  // the open one is not right yet
  EXPECT_EQ(progress.TodayPerLevel, (std::array<int, 3>{0, 3, 1}));
  EXPECT_EQ(progress.AllPerLevel, (std::array<int, 3>{3, 3, 1}));
  ASSERT_EQ(progress.Mistakes.size(), 3u);
  EXPECT_EQ(progress.Mistakes[0].Reason, "value");
  EXPECT_EQ(progress.Mistakes[0].Count, 2);
  EXPECT_EQ(progress.Mistakes[1].Count, 1);

  const TProgress none = Summarize({}, {"2026-12-15"});
  EXPECT_EQ(none.Days[0].RightFirst + none.Days[0].RightLater + none.Days[0].NotRight, 0);
  EXPECT_TRUE(none.Mistakes.empty());
  EXPECT_EQ(none.Days.size(), 1u);
  EXPECT_EQ(none.AllPerLevel, (std::array<int, 3>{0, 0, 0}));
}

// With the first checks marked, a task is counted once however often it is checked, on the
// day of its first check at the level it was made at; the same text made again is another.
TEST(Record, ProgressCountsTasksNotChecks) {
  using R = TRecordResult;
  const auto entry = [](std::string time, std::string task, int level, R result, bool first) {
    TRecordEntry e = Entry(std::move(time), std::move(task), level, result);
    e.First = first;
    return e;
  };
  const std::vector<TRecordEntry> entries = {
      entry("2026-12-14T18:00:00+01:00", "2+3*4", 3, R::Wrong, true),
      entry("2026-12-15T08:00:00+01:00", "2+3*4", 3, R::Wrong, false),
      entry("2026-12-15T08:01:00+01:00", "2+3*4", 3, R::Finished, false),
      entry("2026-12-15T09:00:00+01:00", "1+2", 1, R::Finished, true),
      entry("2026-12-15T09:01:00+01:00", "1+2", 1, R::Finished, false),  // checked again
      entry("2026-12-15T09:02:00+01:00", "1+2", 1, R::Open, true),       // made again
      entry("2026-12-15T09:03:00+01:00", "5-1", 1, R::Open, true),
      entry("2026-12-15T09:04:00+01:00", "5-1", 1, R::Finished, false),
  };
  const TProgress progress = Summarize(entries, {"2026-12-14", "2026-12-15"});
  EXPECT_EQ(progress.AllPerLevel, (std::array<int, 3>{3, 0, 1}));
  EXPECT_EQ(progress.TodayPerLevel, (std::array<int, 3>{3, 0, 0}));
  ASSERT_EQ(progress.Days.size(), 2u);
  EXPECT_EQ(progress.Days[0].RightLater, 1);  // on the day it was first checked
  EXPECT_EQ(progress.Days[0].RightFirst + progress.Days[0].NotRight, 0);
  EXPECT_EQ(progress.Days[1].RightFirst, 1);
  EXPECT_EQ(progress.Days[1].RightLater, 1);
  EXPECT_EQ(progress.Days[1].NotRight, 1);
  ASSERT_EQ(progress.Mistakes.size(), 1u);
  EXPECT_EQ(progress.Mistakes[0].Count, 2);  // mistakes stay counted per check
}

}  // namespace
}  // namespace kalvora
