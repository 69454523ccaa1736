// Text as it comes from files and pipes: lines split with a Windows or Unix line end, a
// UTF-8 byte-order mark dropped, and text that is not UTF-8 read byte for byte as Latin-1.
// Shared by `kalvora-term check -`, the grading of pupils' files and the window's "Öffnen".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Each byte of text as the code point U+0000 to U+00FF, in UTF-8.
std::string Latin1ToUtf8(std::string_view text);

// text as UTF-8: itself when it is valid UTF-8, else read as Latin-1. Nothing is dropped.
std::string AsUtf8(std::string_view text);

// The lines of data: a UTF-8 byte-order mark at its start is dropped, and so is a carriage
// return before each line feed (and at the very end). A last line without a line feed
// counts; a final line feed starts no empty line.
std::vector<std::string> SplitLines(std::string_view data);

// Every byte of in.
std::string ReadAll(std::istream& in);

// The longest line that is read as a term, in bytes: a longer one is answered as too long.
// A block of lines this long is checked within a second and a few hundred megabytes, while
// the check of a line fifty times as long would not fit in memory at all.
inline constexpr size_t kLongestLine = 1'000'000;

// Of a line longer than kLongestLine only its start is kept, to show which line it was.
inline constexpr size_t kKeptOfLongLine = 256;

// One line as a TLineReader reads it.
struct TInputLine {
  // The line without its line end. Of a line longer than kLongestLine only its start after
  // any leading blanks and tabs, at most kKeptOfLongLine bytes (so that a line of blanks
  // still reads as blank, and one that begins with "#" as a comment).
  std::string Text;
  uint64_t Length = 0;  // the whole line's length in bytes
  bool TooLong() const { return Length > kLongestLine; }
};

// Why bytes are no text at all: a NUL byte (which no text file holds), the signature at the
// start of a PDF file, a ZIP archive (.zip, .docx, .odt) or a program (ELF), or, in a file that
// is not UTF-8, a control character that Latin-1 text does not hold (other than tab, vertical
// tab, form feed and carriage return). A file handed in by mistake, read as lines, would
// give hundreds of lines that are no term.
// Utf16: a UTF-16 byte-order mark and a NUL byte (text, but in a form that is not read).
enum class TNotText : uint8_t { Text, Nul, Pdf, Zip, Elf, Control, Utf16 };

// What kind reads as in a message: "it holds a NUL byte", "it is a PDF file", ...; "" for Text.
const char* NotTextReason(TNotText kind);

// A source of bytes that cannot be read further (a directory, a broken device): what()
// says why, in the system's words.
class TReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a TLineReader reads.
struct TLineReading {
  // The lines' bytes as they stand, split at each line feed and nothing else: a byte-order
  // mark and a carriage return before a line feed stay in the line (the terms of
  // `kalvora-term steps -`, which reads lines as it always has).
  bool Raw = false;
  // Bytes that are no text (NotText) end the reading at once, in the middle of a line too,
  // so that a device of NUL bytes such as /dev/zero is refused instead of read for ever.
  bool StopAtNoText = false;
};

// Reads lines from a stream of bytes as it comes, one at a time, in time linear in the
// bytes and in memory bounded by kLongestLine whatever the input: the same lines as
// SplitLines gives for the whole text, except that a too-long line is cut (TInputLine).
class TLineReader {
 public:
  // Fills up to size bytes at buffer and returns how many; 0 at the end of the stream.
  // Throws TReadError when the source cannot be read.
  using TRead = std::function<size_t(char* buffer, size_t size)>;

  explicit TLineReader(TRead read, TLineReading how = {});

  // The next line into line; false at the end (with StopAtNoText also once NotText says the
  // bytes are no text, the line being read then dropped). Throws what the source throws.
  bool Next(TInputLine& line);

  // Whether every byte read so far, after a byte-order mark, was UTF-8; at the end, whether
  // the whole text is (IsValidUtf8).
  bool AllUtf8() const;

  // Why the bytes read so far are no text; TNotText::Text while they may still be. Once it
  // says they are not, reading further cannot change it.
  TNotText NotText() const;

 private:
  TRead Read;
  TLineReading How;
  std::vector<char> Buffer;
  size_t Begin = 0;  // the bytes not read yet: [Begin, End) of Buffer
  size_t End = 0;
  bool Started = false;  // the byte-order mark has been looked for
  bool AtEnd = false;
  // The UTF-8 sequence being read: continuation bytes still due, its code so far, the
  // least code that may be written with its length.
  bool Utf8 = true;
  uint32_t Due = 0;
  uint32_t Code = 0;
  uint32_t Least = 0;
  // The line being read: past kLongestLine + 1 bytes, and its last byte.
  bool Long = false;
  char Last = 0;
  // What tells text from other bytes: the first bytes of the first line (for a file's
  // signature), the signature found, a NUL byte, a control character.
  bool FirstLine = true;
  std::string Head;
  TNotText Signature = TNotText::Text;
  bool Utf16Mark = false;  // the first bytes are a UTF-16 byte-order mark
  bool Nul = false;
  bool Control = false;

  bool Fill();
  void Start();
  void Keep(TInputLine& line, std::string_view part);
  void CheckUtf8(std::string_view part);
  void CheckText(std::string_view part);
};

// A source for TLineReader that hands out text in pieces of at most piece bytes.
TLineReader::TRead ReadFromText(std::string_view text, size_t piece = 1 << 16);

}  // namespace kalvora
