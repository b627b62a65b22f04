#pragma once
// The figures that need several files at once: the fold-down against the
// source and the correlation of the surrounds. Usually summed in the joint
// reading of the five files (CrossSetMeter); these streaming passes, sums only
// and no filters, take the sets it cannot read together (files of different
// lengths, say). The length is cut into stretches summed apart and added in
// order, so that two threads can share them and the figures stay the same
// whichever thread summed which.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/set_sums.h"
#include "report/upmix_report.h"

namespace wexlo {

struct CrossSums {
    bool foldDownMeasured = false;  // a source at the set's rate
    FoldDownSums foldDown;
    CorrelationSums surround;
    std::uint64_t frames = 0;  // summed over

    // The sums of the next stretch.
    void merge(const CrossSums& later);
    // Counts silence after the files' end up to `total` frames (the LFE,
    // which the passes do not read, may be longer).
    void extendTo(std::uint64_t total);
};

// The channels the cross passes read: all but the LFE.
inline constexpr std::size_t kCrossChannels[] = {0, 1, 2, 4, 5};

inline constexpr std::size_t kCrossStretches = 6;

// Stretch `stretch` of kCrossStretches. False with a reason in `error` when a
// file cannot be opened or read; the checks of the files one by one
// (FileMeter) say more, and come first. Stops early, returning false, once
// `stop` is set.
bool measureCrossStretch(const UpmixFiles& files, std::size_t stretch, CrossSums& sums, std::string& error,
                         const std::atomic<bool>& stop);

}  // namespace wexlo
