#pragma once
// The figures that need several files at once: the fold-down against the
// source and the correlation of the surrounds. Streaming passes over the files
// once all of them are final: sums only, no filters. The fold-down's two sides
// are summed apart, so that two threads can share them.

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

enum class CrossSide { Left, Right };

// Left: FL, FC and SL against the source's left channel. Right: FR, FC and SR
// against its right one, and the surround correlation. False with a reason in
// `error` when a file cannot be opened or read; the checks of the files one
// by one (FileMeter) say more, and come first. Stops early, returning false,
// once `stop` is set.
bool measureCrossSide(const UpmixFiles& files, CrossSide side, CrossSums& sums, std::string& error,
                      const std::atomic<bool>& stop);

// Both sides' sums as one.
CrossSums mergeCrossSides(const CrossSums& left, const CrossSums& right);

}  // namespace wexlo
