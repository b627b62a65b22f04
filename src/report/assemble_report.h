#pragma once
// The report from the measures of the files one by one and the sums over
// several at once: the gates of the loudness are applied here, over the
// channels' step energies.

#include <array>
#include <optional>
#include <string>

#include "report/cross_sums.h"
#include "report/file_meter.h"
#include "report/upmix_report.h"

namespace wexlo {

// `source` is null without a source. The meters are gone on with silence to
// the longest file's length. On failure returns nothing and says why in
// `error`: the first channel file that failed, then the rates, then the
// source, then the cross pass's own failure `crossError`.
std::optional<UpmixReport> assembleReport(const std::array<FileMeter*, 6>& channels, FileMeter* source,
                                          const CrossSums& cross, const std::optional<std::string>& crossError,
                                          std::string& error);

}  // namespace wexlo
