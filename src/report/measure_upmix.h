#pragma once
// The report from the sums of one reading of the set: the loudness gates
// applied, and a note for each figure that is missing, saying why.

#include <optional>
#include <string>

#include "report/set_pass.h"
#include "report/upmix_report.h"

namespace wexlo {

// `files` names the channel files that `sums` are of.
UpmixReport assembleReport(const UpmixFiles& files, const SetSums& sums);

// On failure (a file that cannot be opened or read, a channel file that is not
// mono, channel files at different sample rates) returns nothing and says why in `error`.
std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error);

}  // namespace wexlo
