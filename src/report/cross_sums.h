#pragma once
// The figures that need several files at once: the fold-down against the
// source and the correlation of the surrounds. Streaming passes over the files
// once all of them are final: sums only, no filters. The length is cut into
// stretches summed apart and added in order, so that two threads can share
// them and the figures stay the same whichever thread summed which.

#include <atomic>
#include <cstddef>
#include <string>

#include "report/set_sums.h"
#include "report/upmix_report.h"

namespace wexlo {

struct CrossSums {
    bool foldDownMeasured = false;  // a source at the set's rate
    FoldDownSums foldDown;
    CorrelationSums surround;

    // The sums of the next stretch.
    void merge(const CrossSums& later);
};

inline constexpr std::size_t kCrossStretches = 6;

// Stretch `stretch` of kCrossStretches. False with a reason in `error` when a
// file cannot be opened or read; the checks of the files one by one
// (FileMeter) say more, and come first. Stops early, returning false, once
// `stop` is set.
bool measureCrossStretch(const UpmixFiles& files, std::size_t stretch, CrossSums& sums, std::string& error,
                         const std::atomic<bool>& stop);

}  // namespace wexlo
