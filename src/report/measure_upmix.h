#pragma once
// The report from the sums of one reading of the set, where the gates of the
// loudness are applied and a note says why each missing figure is missing;
// and the report of a finished 5.1 set (and its source, when given) measured
// in one reading of each file.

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
