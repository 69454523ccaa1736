#include "engine/normalise.h"

#include "engine/char_class.h"
#include "engine/integer_text.h"

namespace kalvora {

namespace {

// Index one past the ")" that matches the "(" at index open, or the text's end.
size_t PastMatchingBracket(std::string_view text, size_t open) {
  size_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Index one past the negative operand whose "-" stands at index minus.
size_t PastNegativeOperand(std::string_view text, size_t minus) {
  size_t i = minus + 1;
  if (i < text.size() && text[i] == '(') return PastMatchingBracket(text, i);
  while (i < text.size() && !IsOperator(text[i]) && !IsBracket(text[i]))
    ++i;
  if (i < text.size() && text[i] == '(') return PastMatchingBracket(text, i);
  return i;
}

}  // namespace

std::string BracketFirstNegative(std::string_view text) {
  size_t minus = std::string_view::npos;
  for (const char* pair : {"+-", "--", "*-", "/-"}) {
    const size_t p = text.find(pair);
    if (p != std::string_view::npos) {
      minus = p + 1;
      break;
    }
  }
  if (minus == std::string_view::npos) {
    if (text.empty() || text[0] != '-') return std::string(text);
    minus = 0;
  }
  const size_t end = PastNegativeOperand(text, minus);
  std::string result;
  result.reserve(text.size() + 2);
  result.append(text.substr(0, minus));
  result.push_back('(');
  result.append(text.substr(minus, end - minus));
  result.push_back(')');
  result.append(text.substr(end));
  return result;
}

int32_t PosFrom(std::string_view pattern, std::string_view text, int32_t start) {
  if (start < 1 || static_cast<size_t>(start) > text.size() || pattern.empty()) return 0;
  const size_t p = text.find(pattern, static_cast<size_t>(start) - 1);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t CheckInteger(std::string_view text, int32_t& value) {
  value = 0;
  const TScanResult r = ScanInteger(text);
  if (r.Stop != 0) return -1;
  value = r.Value;
  return 0;
}

std::string StripNumberBrackets(std::string_view text) {
  const size_t n = text.size();
  if (n == 0) return std::string();
  if (n >= 2 && text.front() == '(' && text.back() == ')') {
    int32_t value = 0;
    if (CheckInteger(text.substr(1, n - 2), value) == 0) return DecimalText(value);
  }

  // One pass from left to right; out is the text as it stands before the current "(".
  // A pair goes only where the number cannot glue to a neighbour once the brackets are gone.
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const size_t open = text.find('(', i);
    if (open == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    size_t close = open + 1;
    while (close < n && IsDigit(text[close]))
      ++close;
    const bool closes = close < n && text[close] == ')';
    const bool freeBefore =
        out.empty() || !(IsDigit(out.back()) || IsLetter(out.back()) || out.back() == ')');
    const bool freeAfter = close + 1 >= n || !(IsDigit(text[close + 1]) ||
                                               IsLetter(text[close + 1]) || text[close + 1] == '(');
    if (closes && freeBefore && freeAfter) {
      out.append(text.substr(open + 1, close - open - 1));
      i = close + 1;
      // The character that moves into the removed bracket's place is not looked at again.
      if (close == open + 1 && i < n) out.push_back(text[i++]);
    } else {
      out.push_back('(');
      i = open + 1;
    }
  }
  out.append(text.substr(std::min(i, n)));
  return out;
}

}  // namespace kalvora
