// Lines read from a stream as they come: the same lines as the whole text split at once,
// however the source hands out its bytes, and a bound on what a line keeps.
#include "check/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvora {
namespace {

std::vector<std::string> ReadLines(const std::string& text, size_t piece) {
  TLineReader reader(ReadFromText(text, piece));
  std::vector<std::string> lines;
  TInputLine line;
  while (reader.Next(line)) {
    EXPECT_EQ(line.Length, line.Text.size()) << "a short line is kept whole";
    lines.push_back(line.Text);
  }
  return lines;
}

// Pieces of one byte cut every mark and line end in two; pieces of 2 and 3 bytes cut them
// at every other place.
constexpr size_t kPieces[] = {1, 2, 3, 7, 1 << 16};

TEST(LineReader, GivesTheLinesOfTheWholeTextHoweverItComes) {
  const std::string cases[] = {
      "",
      "\n",
      "\n\n",
      "2+3",
      "2+3\n5\n",
      "2+3\r\n5\r\n\r\n7",
      "2+3\r",
      "\r\n",
      "a\r\r\nb\rc\n",  // only the carriage return before the line feed goes
      "\xEF\xBB\xBF"
      "2+3\n",
      "\xEF\xBB\xBF",
      "\xEF\xBB",  // not a whole mark: kept
      "x\xEF\xBB\xBF\n",
      std::string("26\0 falsch\n\0\n", 13),
  };
  for (const std::string& text : cases) {
    for (const size_t piece : kPieces) {
      SCOPED_TRACE("«" + text + "» in pieces of " + std::to_string(piece));
      EXPECT_EQ(ReadLines(text, piece), SplitLines(text));
    }
  }
}

TEST(LineReader, KnowsWhetherAllOfTheTextWasUtf8) {
  const std::pair<std::string, bool> cases[] = {
      {"M\xC3\xBCller\n", true},
      {"\xEF\xBB\xBF\xE2\x88\x92 3\n", true},
      {"\xF0\x9F\x99\x82", true},
      {"M\xFCller\n", false},
      {"a\xC3\n\xBC", false},   // a line feed inside a character
      {"a\xC3", false},         // cut short at the end
      {"\xC0\xAF", false},      // overlong
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xF4\x90\x80\x80", false},
  };
  for (const auto& [text, utf8] : cases) {
    for (const size_t piece : kPieces) {
      SCOPED_TRACE("«" + text + "» in pieces of " + std::to_string(piece));
      TLineReader reader(ReadFromText(text, piece));
      TInputLine line;
      while (reader.Next(line)) {
      }
      EXPECT_EQ(reader.AllUtf8(), utf8);
    }
  }
}

TEST(LineReader, KeepsOnlyTheStartOfALineTooLongToRead) {
  const std::string longest(kLongestLine, '1');
  const std::string kept(kKeptOfLongLine, '1');
  struct TCase {
    std::string Name;
    std::string Line;  // without its line end
    std::string Text;
  } cases[] = {
      {"the longest line", longest, longest},
      {"the longest line and a carriage return", longest + "\r", longest},
      {"one byte too long", longest + "1", kept},
      {"one byte and a carriage return too long", longest + "1\r", kept},
      {"too long after blanks and tabs", std::string(kLongestLine, ' ') + "\t# x" + longest,
       "# x" + kept.substr(3)},
      {"too long and all blanks", std::string(kLongestLine + 1, ' '), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = c.Line + "\n2+3\n";
    for (const size_t piece : {size_t{4096}, size_t{1} << 16}) {
      TLineReader reader(ReadFromText(text, piece));
      TInputLine line;
      ASSERT_TRUE(reader.Next(line));
      EXPECT_EQ(line.Text, c.Text);
      const bool cr = c.Line.back() == '\r';
      EXPECT_EQ(line.Length, c.Line.size() - (cr ? 1 : 0));
      EXPECT_EQ(line.TooLong(), line.Length > kLongestLine);
      // The next line is read whole.
      ASSERT_TRUE(reader.Next(line));
      EXPECT_EQ(line.Text, "2+3");
      EXPECT_FALSE(reader.Next(line));
    }
  }
}

// A source that never ends: the reader's line stays bounded, and the count goes on.
TEST(LineReader, AnEndlessLineIsCountedNotKept) {
  size_t given = 0;
  constexpr size_t kMuch = 64 * kLongestLine;
  TLineReader reader([&given](char* buffer, size_t size) -> size_t {
    if (given >= kMuch) return 0;
    std::fill(buffer, buffer + size, '\0');
    given += size;
    return size;
  });
  TInputLine line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.Length, given);
  EXPECT_TRUE(line.TooLong());
  EXPECT_EQ(line.Text, std::string(kKeptOfLongLine, '\0'));
  EXPECT_LE(line.Text.capacity(), 2 * kLongestLine);
}

// Raw: the lines split at each line feed and nothing else, as std::getline splits them.
TEST(LineReader, RawLinesKeepTheMarkAndTheCarriageReturns) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"2+3\r\n5\r\n\r\n7", {"2+3\r", "5\r", "\r", "7"}},
      {"\xEF\xBB\xBF"
       "2+3\n",
       {"\xEF\xBB\xBF"
        "2+3"}},
      {"2+3\r", {"2+3\r"}},
      {"\n\n", {"", ""}},
  };
  for (const auto& [text, lines] : cases) {
    for (const size_t piece : kPieces) {
      SCOPED_TRACE("«" + text + "» in pieces of " + std::to_string(piece));
      TLineReader reader(ReadFromText(text, piece), {.Raw = true});
      std::vector<std::string> got;
      for (TInputLine line; reader.Next(line);)
        got.push_back(line.Text);
      EXPECT_EQ(got, lines);
    }
  }
}

// Bytes that are no text end the reading where they are found, in the middle of a line that
// never ends too; text is read to its end as without.
TEST(LineReader, StopsAtBytesThatAreNoText) {
  size_t given = 0;
  TLineReader zero(
      [&given](char* buffer, size_t size) -> size_t {
        std::fill(buffer, buffer + size, '\0');
        given += size;
        return size;
      },
      {.StopAtNoText = true});
  TInputLine line;
  EXPECT_FALSE(zero.Next(line));
  EXPECT_EQ(zero.NotText(), TNotText::Nul);
  EXPECT_LE(given, kLongestLine);
  EXPECT_FALSE(zero.Next(line));

  // A NUL byte in the second line, of which nothing is handed out; in pieces of 2 bytes, so
  // that the first line is handed out before the byte is read.
  const std::string withNul("2+3\n5\0x\n7\n", 10);
  TLineReader nul(ReadFromText(withNul, 2), {.StopAtNoText = true});
  ASSERT_TRUE(nul.Next(line));
  EXPECT_EQ(line.Text, "2+3");
  EXPECT_FALSE(nul.Next(line));
  EXPECT_EQ(nul.NotText(), TNotText::Nul);

  TLineReader text(ReadFromText("2+3\n5\n", 2), {.StopAtNoText = true});
  std::vector<std::string> lines;
  while (text.Next(line))
    lines.push_back(line.Text);
  EXPECT_EQ(lines, (std::vector<std::string>{"2+3", "5"}));
  EXPECT_EQ(text.NotText(), TNotText::Text);
}

TEST(LineReader, ASourceThatFailsIsReportedWithItsReason) {
  int calls = 0;
  TLineReader reader([&calls](char* buffer, size_t size) -> size_t {
    if (++calls > 1) throw TReadError("Is a directory");
    const std::string first = "2+3\n5";
    const size_t n = std::min(size, first.size());
    first.copy(buffer, n);
    return n;
  });
  TInputLine line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.Text, "2+3");
  try {
    reader.Next(line);
    FAIL() << "no error";
  } catch (const TReadError& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
  }
}

}  // namespace
}  // namespace kalvora
