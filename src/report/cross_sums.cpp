#include "report/cross_sums.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "report/block_reader.h"
#include "report/file_meter.h"
#include "report/source_input.h"

namespace wexlo {

namespace {
constexpr std::size_t kSl = 4, kSr = 5;
}  // namespace

bool measureCrossSums(const UpmixFiles& files, CrossSums& sums, std::string& error, const std::atomic<bool>& stop) {
    std::array<BlockReader, 6> readers;
    std::uint64_t total = 0;
    for (std::size_t c = 0; c < 6; ++c) {
        if (files.channels[c].empty()) {
            error = std::string(kUpmixChannelNames[c]) + ": no file given";
            return false;
        }
        if (!readers[c].open(files.channels[c], kUpmixChannelNames[c], error)) return false;
        total = std::max(total, readers[c].frames());
    }
    std::optional<SourceInput> source;
    if (files.hasSource()) {
        source.emplace();
        if (!source->open(files, error)) return false;
        total = std::max(total, source->frames());
        sums.foldDownMeasured = source->sampleRate() == readers[0].sampleRate();
    }

    // The LFE is in neither figure; a channel file that is not mono is refused before these are used.
    std::vector<std::size_t> needed{kSl, kSr};
    if (sums.foldDownMeasured) needed = {0, 1, 2, kSl, kSr};
    std::vector<float> values(8 * kReportBlockFrames, 0.0f);
    std::array<const float*, 6> channel{};
    for (std::size_t c = 0; c < 6; ++c) channel[c] = &values[c * kReportBlockFrames];
    float* const left = &values[6 * kReportBlockFrames];
    float* const right = &values[7 * kReportBlockFrames];

    for (std::uint64_t done = 0; done < total;) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReportBlockFrames, total - done));
        for (std::size_t c : needed) {
            if (readers[c].channels() != 1) {
                error = std::string(kUpmixChannelNames[c]) + ": not a mono file";
                return false;
            }
            if (!readers[c].read(&values[c * kReportBlockFrames], n, error)) return false;
        }
        if (sums.foldDownMeasured) {
            if (!source->read(left, right, n, error)) return false;
            sums.foldDown.add(channel, left, right, n);
        }
        sums.surround.add(channel[kSl], channel[kSr], n);
        done += n;
    }
    return true;
}

}  // namespace wexlo
