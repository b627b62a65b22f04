/*
 * Sums one stretch of a set's length block by block: the fold-down of the channel files against
 * the source, and the correlation of the two surrounds. Each call opens its own readers, so calls
 * for different stretches can run side by side if each has its own sums and error string. The
 * results are merged in stretch order. extendTo comes after the merges, because it compares the
 * total with the frames summed so far.
 */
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
constexpr std::size_t kFl = 0, kFr = 1, kFc = 2, kSl = 4, kSr = 5;
}  // namespace

// foldDownMeasured is not merged: every stretch of one set finds the same value.
void CrossSums::merge(const CrossSums& later) {
    foldDown.merge(later.foldDown);
    surround.merge(later.surround);
    frames += later.frames;
}

void CrossSums::extendTo(std::uint64_t total) {
    if (total <= frames) return;
    surround.n += static_cast<double>(total - frames);  // zeros add nothing to the other sums
    frames = total;
}

bool measureCrossStretch(const UpmixFiles& files, std::size_t stretch, CrossSums& sums, std::string& error,
                         const std::atomic<bool>& stop) {
    // Every file read is opened: the longest one sets the length.
    std::array<BlockReader, 6> readers;
    std::uint64_t total = 0;
    for (std::size_t c : kCrossChannels) {
        if (!readers[c].openChannel(files.channels[c], kUpmixChannelNames[c], error)) return false;
        total = std::max(total, readers[c].frames());
    }
    std::optional<SourceInput> source;
    if (files.hasSource()) {
        source.emplace();
        if (!source->open(files, error)) return false;
        total = std::max(total, source->frames());
        sums.foldDownMeasured = source->sampleRate() == readers[kFl].sampleRate();
    }

    // Whole blocks to each stretch, as a pass over the whole length would have them.
    const std::uint64_t blocks = (total + kReportBlockFrames - 1) / kReportBlockFrames;
    // A stretch ends where the next begins, so no block is lost or counted twice. 100000 frames
    // make 7 blocks: stretch 0 takes the first, stretch 5 the last two, cut at frame 100000. With
    // a single block, stretches 0 to 4 are empty.
    const std::uint64_t begin = blocks * stretch / kCrossStretches * kReportBlockFrames;
    const std::uint64_t end = std::min(total, blocks * (stretch + 1) / kCrossStretches * kReportBlockFrames);
    std::vector<std::size_t> needed{kSl, kSr};
    if (sums.foldDownMeasured) needed = {kFl, kFr, kFc, kSl, kSr};
    for (std::size_t c : needed) {
        if (!readers[c].skip(begin, error)) return false;
    }
    if (sums.foldDownMeasured && !source->skip(begin, error)) return false;

    // One block for each channel number (slot 3 stays unused), then the source's two sides in
    // slots 6 and 7.
    std::vector<float> values(8 * kReportBlockFrames, 0.0f);
    const auto channel = [&](std::size_t c) { return &values[c * kReportBlockFrames]; };
    float* const sourceLeft = &values[6 * kReportBlockFrames];
    float* const sourceRight = &values[7 * kReportBlockFrames];
    for (std::uint64_t done = begin; done < end;) {
        // Leaves `error` untouched, unlike a failed read.
        if (stop.load(std::memory_order_relaxed)) return false;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReportBlockFrames, end - done));
        for (std::size_t c : needed) {
            if (!readers[c].read(channel(c), n, error)) return false;
        }
        if (sums.foldDownMeasured) {
            if (!source->read(sourceLeft, sourceRight, n, error)) return false;
            sums.foldDown.addSide(channel(kFl), channel(kFc), channel(kSl), sourceLeft, n);
            sums.foldDown.addSide(channel(kFr), channel(kFc), channel(kSr), sourceRight, n);
        }
        sums.surround.add(channel(kSl), channel(kSr), n);
        done += n;
    }
    sums.frames = end > begin ? end - begin : 0;
    return true;
}

}  // namespace wexlo
