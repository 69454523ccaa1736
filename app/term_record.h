// `kalvora-term record`: the practice record of the data folder, as JSON lines or CSV.
#pragma once

#include <string>

namespace kalvora {

// Prints the record in folder (DataFolder() when empty). Returns the exit status: 2 when
// folder is given but is no folder (said on standard error, nothing printed), 1 when the
// record cannot be read or a line of it is damaged (those lines are left out, each named and
// then counted on standard error), else 0; no record at all is an empty one.
int PrintRecord(bool csv, const std::string& folder);

}  // namespace kalvora
