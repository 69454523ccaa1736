// Text as it comes from files and pipes: lines split with a Windows or Unix line end, a
// UTF-8 byte-order mark dropped, and text that is not UTF-8 read byte for byte as Latin-1.
// Shared by `kalvora-term check -`, the grading of pupils' files and the window's "Öffnen".
#pragma once

#include <istream>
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

}  // namespace kalvora
