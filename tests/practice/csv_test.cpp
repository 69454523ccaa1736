// CSV fields, the one implementation behind the record's and the grades' CSV.
#include "practice/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kalvora {
namespace {

TEST(Csv, FieldQuotedOnlyWhereNeededAndNeverANulByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"3+4", "3+4"},
      // No raw NUL byte: many programs that read CSV end the text there.
      {std::string("29\0 = 30", 8), "29\xE2\x90\x80 = 30"},
      {std::string("\0,", 2), "\"\xE2\x90\x80,\""},
      {"", ""},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
      {"Anna, 4b", "\"Anna, 4b\""},
      {"sagt \"nein\"", "\"sagt \"\"nein\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
  };
  for (const auto& [text, field] : cases)
    EXPECT_EQ(CsvField(text), field);
}

}  // namespace
}  // namespace kalvora
