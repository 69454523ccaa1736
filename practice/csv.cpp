/*
 * Builds the field in one pass over its bytes, after a search has settled whether quotes go around
 * it.
 */
#include "practice/csv.h"

namespace kalvora {

std::string CsvField(std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  std::string field = quoted ? "\"" : "";
  for (const char c : text) {
    if (c == '\0') {
      field += "\xE2\x90\x80";
      continue;
    }
    // A quote inside is doubled: a"b becomes "a""b".
    if (c == '"') field.push_back('"');
    field.push_back(c);
  }
  if (quoted) field.push_back('"');
  return field;
}

}  // namespace kalvora
