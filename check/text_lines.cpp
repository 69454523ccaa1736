/*
 * Turns raw bytes into lines and judges their encoding, either over a whole text at once or piece
 * by piece from a stream. In the stream reader, Next runs Start once, calls Fill whenever the
 * buffer is used up, and hands each piece to CheckUtf8, CheckText and then Keep. What those learn
 * lives in members rather than locals, because a character, a signature or a line may be split
 * between two reads. The verdicts on the bytes last for the whole stream, while the state of the
 * current line is reset by each Next.
 */
#include "check/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace kalvora {

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    // The lead byte is among the n - i bytes left, so a sequence cut off by the end fails here and
    // the loop below stays inside text.
    if (n - i <= extra) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    uint32_t code = c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3Fu);
    }
    // Comparing with min refuses overlong forms: C0 80 decodes to 0, below 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      utf8.push_back(ch);
    } else {
      // The top two bits go into the lead byte and the low six into the second: E9 becomes C3 A9.
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

std::string AsUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::vector<std::string> SplitLines(std::string_view data) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    data.remove_prefix(kByteOrderMark.size());
  }
  std::vector<std::string> lines;
  while (!data.empty()) {
    const size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return lines;
}

std::string ReadAll(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kReadSize = 1 << 16;

// Adds part to a too-long line's text, which keeps the line's start after leading blanks and
// tabs, at most kKeptOfLongLine bytes.
void KeepStart(std::string& text, std::string_view part) {
  // An empty text means that only blanks have come so far, so skipping them goes on across pieces.
  if (text.empty()) {
    const size_t first = part.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    part.remove_prefix(first);
  }
  text.append(part.substr(0, kKeptOfLongLine - std::min(text.size(), kKeptOfLongLine)));
}

}  // namespace

TLineReader::TLineReader(TRead read, TLineReading how)
    : Read(std::move(read)), How(how), Buffer(kReadSize) {}

// Moves the unread bytes to the front and reads in behind them, so views into Buffer do not
// survive a call. Callers leave room in the buffer, since a read of size 0 would pass for the end
// of the stream.
bool TLineReader::Fill() {
  if (AtEnd) return false;
  if (Begin > 0) {
    std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
    End -= Begin;
    Begin = 0;
  }
  const size_t got = Read(Buffer.data() + End, Buffer.size() - End);
  if (got == 0) {
    AtEnd = true;
    return false;
  }
  End += std::min(got, Buffer.size() - End);
  return true;
}

void TLineReader::Start() {
  Started = true;
  if (How.Raw) return;
  // A pipe may hand out the mark a byte at a time.
  while (End - Begin < kByteOrderMark.size() && Fill()) {
  }
  const std::string_view start(Buffer.data() + Begin, End - Begin);
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) Begin += kByteOrderMark.size();
}

// Decodes as IsValidUtf8 does, but keeps a half-read character in Due, Code and Least until the
// next piece. Once Utf8 is false it stays so.
void TLineReader::CheckUtf8(std::string_view part) {
  for (size_t i = 0; i < part.size() && Utf8; ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (Due == 0) {
      if (c < 0x80) continue;
      if ((c & 0xE0) == 0xC0) {
        Due = 1;
        Least = 0x80;
      } else if ((c & 0xF0) == 0xE0) {
        Due = 2;
        Least = 0x800;
      } else if ((c & 0xF8) == 0xF0) {
        Due = 3;
        Least = 0x10000;
      } else {
        Utf8 = false;
        break;
      }
      Code = c & (0x3Fu >> Due);
      continue;
    }
    if ((c & 0xC0) != 0x80) {
      Utf8 = false;
      break;
    }
    Code = (Code << 6) | (c & 0x3Fu);
    if (--Due == 0) {
      Utf8 = Code >= Least && Code <= 0x10FFFF && (Code < 0xD800 || Code > 0xDFFF);
    }
  }
}

const char* NotTextReason(TNotText kind) {
  switch (kind) {
    case TNotText::Text:
      break;
    case TNotText::Nul:
      return "it holds a NUL byte";
    case TNotText::Pdf:
      return "it is a PDF file";
    case TNotText::Zip:
      return "it is a ZIP archive (such as a .docx or .odt file)";
    case TNotText::Elf:
      return "it is a program (ELF)";
    case TNotText::Control:
      return "it is neither UTF-8 nor Latin-1 text";
    case TNotText::Utf16:
      return "it is UTF-16 text";
  }
  return "";
}

namespace {

// "ELF" is a literal of its own because E is a hex digit and would otherwise be taken into the
// \x7F escape.
constexpr std::pair<std::string_view, TNotText> kSignatures[] = {
    {"%PDF-", TNotText::Pdf},
    {"PK\x03\x04", TNotText::Zip},
    {"PK\x05\x06", TNotText::Zip},  // an empty archive
    {"\x7F"
     "ELF",
     TNotText::Elf},
};
constexpr size_t kHeadSize = 8;

}  // namespace

void TLineReader::CheckText(std::string_view part) {
  // Pieces may be a single byte long, so the signatures are tried again each time Head grows.
  if (FirstLine && Head.size() < kHeadSize) {
    Head.append(part.substr(0, kHeadSize - Head.size()));
    for (const auto& [signature, kind] : kSignatures) {
      if (Head.starts_with(signature)) Signature = kind;
    }
    Utf16Mark = Head.starts_with("\xFF\xFE") || Head.starts_with("\xFE\xFF");
  }
  if (!Nul) Nul = std::memchr(part.data(), 0, part.size()) != nullptr;
  for (size_t i = 0; i < part.size() && !Control; ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    Control = c < 0x20 && c != '\t' && c != '\v' && c != '\f' && c != '\r' && c != 0;
  }
}

TNotText TLineReader::NotText() const {
  // The signature goes first: a ZIP or PDF file may well hold NUL bytes too, and its kind says
  // more.
  if (Signature != TNotText::Text) return Signature;
  // UTF-16 holds NUL bytes wherever it writes ASCII; a mark alone may be Latin-1 «ÿþ».
  if (Nul && Utf16Mark) return TNotText::Utf16;
  if (Nul) return TNotText::Nul;
  if (Control && !AllUtf8()) return TNotText::Control;
  return TNotText::Text;
}

void TLineReader::Keep(TInputLine& line, std::string_view part) {
  if (part.empty()) return;
  line.Length += part.size();
  Last = part.back();
  if (!Long) {
    // Up to one byte more than the longest line: a carriage return may still be dropped.
    const size_t room = kLongestLine + 1 - line.Text.size();
    line.Text.append(part.substr(0, room));
    if (part.size() <= room) return;
    Long = true;
    // Swapping takes the large buffer away from the line, so it is freed at the end of this block.
    std::string whole;
    whole.swap(line.Text);
    KeepStart(line.Text, whole);
    part.remove_prefix(room);
  }
  KeepStart(line.Text, part);
}

bool TLineReader::Next(TInputLine& line) {
  if (!Started) Start();
  line.Text.clear();
  line.Length = 0;
  Long = false;
  Last = 0;
  bool any = false;
  for (;;) {
    if (Begin == End && !Fill()) {
      // Tells the end of the stream from an empty line: a lone line feed sets any and gives a
      // line, while nothing after a final line feed gives none.
      if (!any) return false;
      break;
    }
    any = true;
    const std::string_view rest(Buffer.data() + Begin, End - Begin);
    const size_t feed = rest.find('\n');
    const std::string_view part = rest.substr(0, feed);
    // The line feed is passed along so that a character broken off by the line's end is found
    // invalid.
    CheckUtf8(feed == std::string_view::npos ? part : rest.substr(0, feed + 1));
    CheckText(part);
    if (How.StopAtNoText && NotText() != TNotText::Text) {
      AtEnd = true;
      Begin = End;
      return false;
    }
    Keep(line, part);
    Begin += feed == std::string_view::npos ? rest.size() : feed + 1;
    if (feed != std::string_view::npos) break;
  }
  FirstLine = false;
  // Last is asked because a long line's Text no longer holds its end.
  if (Last == '\r' && !How.Raw) {
    --line.Length;
    if (!Long) line.Text.pop_back();
  }
  // A line of 1,000,001 bytes gets here uncut: had its last byte been a carriage return, it would
  // now be 1,000,000 long and kept whole.
  if (line.TooLong() && !Long) {
    std::string whole;
    whole.swap(line.Text);
    KeepStart(line.Text, whole);
  }
  return true;
}

bool TLineReader::AllUtf8() const {
  // A character still under way counts as valid until the stream ends, when its missing bytes can
  // no longer come.
  return Utf8 && (Due == 0 || !AtEnd);
}

TLineReader::TRead ReadFromText(std::string_view text, size_t piece) {
  return [text, piece](char* buffer, size_t size) mutable {
    // A piece of 0 is raised to 1, as returning 0 would signal the end. The source holds only a
    // view, so the text must outlive it.
    const size_t n = std::min({text.size(), size, std::max<size_t>(piece, 1)});
    std::memcpy(buffer, text.data(), n);
    text.remove_prefix(n);
    return n;
  };
}

}  // namespace kalvora
