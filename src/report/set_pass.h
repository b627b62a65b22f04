#pragma once
// One reading of a finished set and its source, each file once, with every
// sum of the report taken from the same blocks. One thread reads a block and
// takes its peaks; a second filters it (loudness, fold-down, correlation, LFE
// split) while the next is read.

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/lfe_split.h"
#include "report/set_sums.h"
#include "report/true_peak.h"
#include "report/upmix_report.h"

namespace wexlo {

inline constexpr std::size_t kLfeChannel = 3;
inline constexpr double kLfeCornerHz = 120.0;

struct ChannelSums {
    std::uint64_t frames = 0;
    std::uint64_t nonFinite = 0;  // samples read as silence
    TruePeak truePeak;
};

struct SetSums {
    std::uint32_t sampleRate = 0;
    std::array<ChannelSums, 6> channels;
    // K-weighted sums of squares of the channels, weighted as the loudness
    // weighs them, one for each complete 100 ms step.
    std::vector<double> setSteps;
    std::vector<double> sourceSteps;
    bool hasSource = false;
    std::uint32_t sourceRate = 0;
    std::uint64_t sourceFrames = 0;
    std::uint64_t sourceNonFinite = 0;
    bool foldDownMeasured = false;  // the source runs at the set's rate
    FoldDownSums foldDown;
    CorrelationSums surround;
    std::optional<LfeSplit> lfeSplit;  // when the rate leaves room above 120 Hz
};

// Asked between blocks: true to stop reading.
using StopCheck = std::function<bool()>;

// False with the reason in `error` when a file cannot be opened or read, a
// channel file is not mono, the channel files differ in rate or the loudness
// filters cannot run at a rate; also once `stopped` says so.
bool readSet(const UpmixFiles& files, const StopCheck& stopped, SetSums& sums, std::string& error);

// The report from the sums of the set that `files` names: the loudness gates
// applied, and a note for each figure that is missing, saying why.
UpmixReport assembleReport(const UpmixFiles& files, const SetSums& sums);

}  // namespace wexlo
