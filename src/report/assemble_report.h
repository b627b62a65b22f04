#pragma once
// The report from the sums of one reading of the set: the gates of the
// loudness are applied here, and a note says why each missing figure is
// missing.

#include "report/set_pass.h"
#include "report/upmix_report.h"

namespace wexlo {

// `files` names the channel files that `sums` are of.
UpmixReport assembleReport(const UpmixFiles& files, const SetSums& sums);

}  // namespace wexlo
