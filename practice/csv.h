// CSV as the teacher's tools write it (the practice record, the grades): one field at a time.
#pragma once

#include <string>
#include <string_view>

namespace kalvora {

// A CSV field, quoted when it holds a comma, a quote or a line break. A NUL byte is written
// as the sign for it, U+2400 «␀»: a raw one ends the text for many programs that read CSV.
std::string CsvField(std::string_view text);

}  // namespace kalvora
