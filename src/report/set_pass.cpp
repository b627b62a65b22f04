#include "report/set_pass.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "report/block_reader.h"
#include "report/k_weighting.h"
#include "report/lfe_split.h"

namespace wexlo {

namespace {

constexpr std::size_t kBlockFrames = 8192;

// Channels filtered side by side at one rate, summed over 100 ms steps.
class Steps {
public:
    Steps(const KWeighting& filter, std::array<std::vector<double>*, kLanes> keep)
        : filter_(filter), stepFrames_(stepFramesAt(filter.sampleRate)), keep_(keep) {}

    void add(const std::array<const float*, kLanes>& x, std::size_t count) {
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, stepFrames_ - filled_);
            std::array<const float*, kLanes> at;
            for (std::size_t k = 0; k < kLanes; ++k) at[k] = x[k] + done;
            filter_.run(states_, at.data(), n, squares_);
            filled_ += n;
            done += n;
            if (filled_ < stepFrames_) continue;
            for (std::size_t k = 0; k < kLanes; ++k) {
                if (keep_[k] != nullptr) keep_[k]->push_back(squares_[k]);
            }
            squares_ = Lanes{};
            filled_ = 0;
        }
    }

private:
    KWeighting filter_;
    std::size_t stepFrames_;
    std::array<std::vector<double>*, kLanes> keep_;  // where each lane's steps go; null: nowhere
    LaneStates states_;
    Lanes squares_{};
    std::size_t filled_ = 0;
};

bool designFilter(std::uint32_t rate, const char* what, KWeighting& filter, std::string& error) {
    std::string reason;
    if (filter.design(rate, reason)) return true;
    error = std::string(what) + reason;
    return false;
}

// Copies a block for the other thread with stores that bypass the caches:
// ordinary stores would first have to take each line back from the cache of
// the core that read the block before, which costs more than the reading.
void handOver(const float* from, float* to, std::size_t count) {
#if defined(__SSE__)
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) _mm_stream_ps(to + i, _mm_loadu_ps(from + i));
    std::copy(from + i, from + count, to + i);
    _mm_sfence();
#else
    std::copy(from, from + count, to);
#endif
}

// All eight lanes, one after the other.
struct Block {
    std::vector<float> values = std::vector<float>(kLanes * kBlockFrames, 0.0f);
    std::size_t frames = 0;
};

// Blocks handed from the thread that reads them to the one that filters
// them, a few at a time: the loudness filters cost about as much as the
// reading, the peaks and the true peaks, so each side has a core of its own.
class BlockQueue {
public:
    static constexpr std::size_t kDepth = 4;

    // The block to fill as number `n`, once the filter is done with what it held.
    Block& toFill(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return n < filtered_ + kDepth; });
        return blocks_[n % kDepth];
    }
    void filled() {
        update([this] { ++filled_; });
    }
    void close() {
        update([this] { closed_ = true; });
    }

    // Block number `n` once it is filled; null when none will come.
    const Block* toFilter(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return n < filled_ || closed_; });
        return n < filled_ ? &blocks_[n % kDepth] : nullptr;
    }
    void filtered() {
        update([this] { ++filtered_; });
    }

private:
    template <typename F>
    void update(F change) {
        std::lock_guard lock(mutex_);
        change();
        changed_.notify_all();
    }

    std::array<Block, kDepth> blocks_;
    std::size_t filled_ = 0, filtered_ = 0;
    bool closed_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// What the second thread does with a block.
struct Filtering {
    Steps steps;
    std::optional<LfeSplit> split;
    SetSums& sums;

    void add(const Block& block) {
        std::array<const float*, kLanes> x;
        for (std::size_t k = 0; k < kLanes; ++k) x[k] = block.values.data() + k * kBlockFrames;
        const std::size_t n = block.frames;
        steps.add(x, n);
        if (sums.foldDownMeasured) {
            sums.foldDown.addSide(x[0], x[2], x[4], x[6], n);
            sums.foldDown.addSide(x[1], x[2], x[5], x[7], n);
        }
        sums.surround.add(x[4], x[5], n);
        if (split) split->add(x[kLfeChannel], n);
    }
};

// The source alone, at a rate of its own.
bool readSource(SourceInput& source, const KWeighting& filter, const std::atomic<bool>& stop, SetSums& sums,
                std::string& error) {
    Block block;
    std::array<const float*, kLanes> x;
    x.fill(block.values.data() + 2 * kBlockFrames);  // silence
    x[0] = block.values.data();
    x[1] = block.values.data() + kBlockFrames;
    Steps steps(filter, {&sums.sourceSteps[0], &sums.sourceSteps[1]});
    for (std::uint64_t position = 0; position < source.frames();) {
        if (stop) return false;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, source.frames() - position));
        if (!source.read(block.values.data(), block.values.data() + kBlockFrames, n, error)) return false;
        steps.add(x, n);
        position += n;
    }
    return true;
}

}  // namespace

bool readSet(const UpmixFiles& files, const std::atomic<bool>& stop, SetSums& sums, std::string& error) {
    std::array<BlockReader, 6> channels;
    for (std::size_t c = 0; c < 6; ++c) {
        if (!channels[c].openChannel(files.channels[c], kUpmixChannelNames[c], error)) return false;
    }
    const std::uint32_t rate = channels[0].sampleRate();
    for (std::size_t c = 1; c < 6; ++c) {
        if (channels[c].sampleRate() == rate) continue;
        error = "The channel files differ in sample rate: FL " + rateText(rate) + ", " + kUpmixChannelNames[c] + " " +
                rateText(channels[c].sampleRate());
        return false;
    }
    SourceInput source;
    sums.hasSource = files.hasSource();
    if (sums.hasSource && !source.open(files, error)) return false;
    KWeighting filter, sourceFilter;
    if (!designFilter(rate, "The channel files: ", filter, error)) return false;
    if (sums.hasSource && !designFilter(source.sampleRate(), "The source: ", sourceFilter, error)) return false;

    sums.sampleRate = rate;
    sums.foldDownMeasured = sums.hasSource && source.sampleRate() == rate;
    std::uint64_t total = sums.foldDownMeasured ? source.frames() : 0;
    for (const BlockReader& channel : channels) total = std::max(total, channel.frames());

    // Lanes 0 to 5 are the channel files, 6 and 7 the source at the set's
    // rate, or silence. The LFE takes no part in the loudness.
    std::array<std::vector<double>*, kLanes> keep{};
    for (std::size_t c = 0; c < 6; ++c) keep[c] = c == kLfeChannel ? nullptr : &sums.channels[c].steps;
    if (sums.foldDownMeasured) keep[6] = &sums.sourceSteps[0], keep[7] = &sums.sourceSteps[1];
    sums.lfeSplit = 2.0 * kLfeCornerHz < rate;
    Filtering filtering{Steps(filter, keep), {}, sums};
    if (sums.lfeSplit) filtering.split.emplace(rate, kLfeCornerHz);

    BlockQueue queue;
    const auto filterAll = [&] {
        for (std::size_t n = 0; const Block* block = queue.toFilter(n); ++n) {
            filtering.add(*block);
            queue.filtered();
        }
    };
    std::thread filterThread;
    try {
        filterThread = std::thread(filterAll);
    } catch (const std::system_error&) {
        // No second thread to be had: each block is filtered once it is read.
    }
    // Read here, where the sums below find it in this core's caches, then handed over.
    Block block;
    bool read = true;
    for (std::uint64_t position = 0, n = 0; read && position < total; ++n) {
        block.frames = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - position));
        const std::size_t frames = block.frames;
        float* const x = block.values.data();
        for (std::size_t c = 0; read && c < 6; ++c) {
            float* const channel = x + c * kBlockFrames;
            read = channels[c].read(channel, frames, error);
            sums.channels[c].truePeak.add(channel, frames);
        }
        if (read && sums.foldDownMeasured)
            read = source.read(x + 6 * kBlockFrames, x + 7 * kBlockFrames, frames, error);
        position += frames;
        read = read && !stop;
        if (!read) break;
        if (!filterThread.joinable()) {
            filtering.add(block);
            continue;
        }
        Block& slot = queue.toFill(n);
        slot.frames = frames;
        for (std::size_t k = 0; k < kLanes; ++k)
            handOver(x + k * kBlockFrames, slot.values.data() + k * kBlockFrames, frames);
        queue.filled();
    }
    queue.close();
    if (filterThread.joinable()) filterThread.join();
    if (!read) return false;
    if (filtering.split) {
        filtering.split->finish();
        sums.lfeAbove = filtering.split->above();
        sums.lfeSpectrum = filtering.split->total();
    }
    if (sums.hasSource && !sums.foldDownMeasured && !readSource(source, sourceFilter, stop, sums, error)) return false;

    for (std::size_t c = 0; c < 6; ++c) {
        sums.channels[c].frames = channels[c].frames();
        sums.channels[c].nonFinite = channels[c].nonFinite();
    }
    if (sums.hasSource) {
        sums.sourceRate = source.sampleRate();
        sums.sourceFrames = source.frames();
        sums.sourceNonFinite = source.nonFinite();
    }
    return true;
}

}  // namespace wexlo
