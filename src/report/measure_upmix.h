#pragma once
// Measures a finished 5.1 set (and its source, when given) in one reading
// of each file.

#include <optional>
#include <string>

#include "report/upmix_report.h"

namespace wexlo {

// On failure (a file that cannot be opened or read, a channel file that is not
// mono, channel files at different sample rates) returns nothing and says why in `error`.
std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error);

}  // namespace wexlo
