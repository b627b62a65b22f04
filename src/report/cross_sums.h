#pragma once
// The figures that need several files at once: the fold-down against the
// source and the correlation of the surrounds. One streaming pass over the
// files once all of them are final: sums only, no filters.

#include <atomic>
#include <string>

#include "report/set_sums.h"
#include "report/upmix_report.h"

namespace wexlo {

struct CrossSums {
    bool foldDownMeasured = false;  // a source at the set's rate
    FoldDownSums foldDown;
    CorrelationSums surround;
};

// False with a reason in `error` when a file cannot be opened or read; the
// checks of the files one by one (FileMeter) say more, and come first.
// Stops early, returning false, once `stop` is set.
bool measureCrossSums(const UpmixFiles& files, CrossSums& sums, std::string& error, const std::atomic<bool>& stop);

}  // namespace wexlo
