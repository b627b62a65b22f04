#include "report/set_pass.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "report/block_reader.h"
#include "report/k_weighting.h"

namespace wexlo {

namespace {

constexpr std::size_t kBlockFrames = 8192;

// Lanes 0 to 5 are the channel files, 6 and 7 the source's two sides, or silence.
struct Block {
    std::vector<float> values = std::vector<float>(kLanes * kBlockFrames, 0.0f);
    std::size_t frames = 0;

    float* lane(std::size_t k) { return values.data() + k * kBlockFrames; }
    std::array<const float*, kLanes> lanes() const {
        std::array<const float*, kLanes> x;
        for (std::size_t k = 0; k < kLanes; ++k) x[k] = values.data() + k * kBlockFrames;
        return x;
    }
};

// BS.1770's weights of the lanes in the set's loudness (the surrounds
// +1.5 dB, the LFE not at all) and in the source's.
constexpr Lanes kSetWeights{1.0, 1.0, 1.0, 0.0, 1.41, 1.41, 0.0, 0.0};
constexpr Lanes kSourceWeights{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0};

// Lanes filtered side by side at one rate, their weighted sums of squares
// kept for each complete 100 ms step: of the set, of the source, or neither.
class Steps {
public:
    Steps(const KWeighting& filter, std::vector<double>* set, std::vector<double>* source)
        : filter_(filter), stepFrames_(stepFramesAt(filter.sampleRate)), set_(set), source_(source) {}

    void add(const std::array<const float*, kLanes>& x, std::size_t count) {
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, stepFrames_ - filled_);
            std::array<const float*, kLanes> at;
            for (std::size_t k = 0; k < kLanes; ++k) at[k] = x[k] + done;
            filter_.run(states_, at.data(), n, squares_);
            filled_ += n;
            done += n;
            if (filled_ < stepFrames_) continue;
            double set = 0.0, source = 0.0;
            for (std::size_t k = 0; k < kLanes; ++k) {
                set += kSetWeights[k] * squares_[k];
                source += kSourceWeights[k] * squares_[k];
            }
            if (set_ != nullptr) set_->push_back(set);
            if (source_ != nullptr) source_->push_back(source);
            squares_ = Lanes{};
            filled_ = 0;
        }
    }

private:
    KWeighting filter_;
    std::size_t stepFrames_;
    std::vector<double>* set_;
    std::vector<double>* source_;
    LaneStates states_;
    Lanes squares_{};
    std::size_t filled_ = 0;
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
    // Block number `n` once it is filled; null when none will come.
    const Block* toFilter(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return n < filled_ || closed_; });
        return n < filled_ ? &blocks_[n % kDepth] : nullptr;
    }
    // Each under the lock, and told to the other side.
    void filled() {
        update([this] { ++filled_; });
    }
    void close() {
        update([this] { closed_ = true; });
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

bool wasStopped(std::string& error) {
    error = "stopped before the files were read to the end";
    return false;
}

bool designFilter(std::uint32_t rate, const char* what, KWeighting& filter, std::string& error) {
    if (filter.design(rate, error)) return true;
    error = what + error;
    return false;
}

// The source alone, at a rate of its own, after the set.
bool readSource(SourceInput& source, const KWeighting& filter, const StopCheck& stopped, SetSums& sums,
                std::string& error) {
    Block block;  // lanes 0 to 5 stay silent
    const auto x = block.lanes();
    Steps steps(filter, nullptr, &sums.sourceSteps);
    for (std::uint64_t position = 0; position < source.frames(); position += block.frames) {
        block.frames = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, source.frames() - position));
        if (stopped()) return wasStopped(error);
        if (!source.read(block.lane(6), block.lane(7), block.frames, error)) return false;
        steps.add(x, block.frames);
    }
    return true;
}

}  // namespace

bool readSet(const UpmixFiles& files, const StopCheck& stopped, SetSums& sums, std::string& error) {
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

    // Lanes 6 and 7 hold the source when it runs at the set's rate, or silence.
    Steps steps(filter, &sums.setSteps, sums.foldDownMeasured ? &sums.sourceSteps : nullptr);
    if (2.0 * kLfeCornerHz < rate) sums.lfeSplit.emplace(rate, kLfeCornerHz);

    // What the second thread does with a block.
    const auto filterBlock = [&](const Block& block) {
        const auto x = block.lanes();
        const std::size_t n = block.frames;
        steps.add(x, n);
        if (sums.foldDownMeasured) {
            sums.foldDown.addSide(x[0], x[2], x[4], x[6], n);
            sums.foldDown.addSide(x[1], x[2], x[5], x[7], n);
        }
        sums.surround.add(x[4], x[5], n);
        if (sums.lfeSplit) sums.lfeSplit->add(x[kLfeChannel], n);
    };
    BlockQueue queue;
    std::thread filterThread;
    try {
        filterThread = std::thread([&] {
            for (std::size_t n = 0; const Block* block = queue.toFilter(n); ++n) {
                filterBlock(*block);
                queue.filtered();
            }
        });
    } catch (const std::system_error&) {
        // No second thread to be had: each block is filtered once it is read.
    }
    // Read into a block of this thread's own, where the true peaks find it in
    // this core's caches, then copied for the other: reading straight into the
    // queue's blocks made runs one after the other a quarter slower.
    Block block;
    bool read = true;
    for (std::uint64_t position = 0, n = 0; read && position < total; position += block.frames, ++n) {
        block.frames = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - position));
        for (std::size_t c = 0; read && c < 6; ++c) {
            read = channels[c].read(block.lane(c), block.frames, error);
            sums.channels[c].truePeak.add(block.lane(c), block.frames);
        }
        if (read && sums.foldDownMeasured) read = source.read(block.lane(6), block.lane(7), block.frames, error);
        if (read && stopped()) read = wasStopped(error);
        if (!read) break;
        if (!filterThread.joinable()) {
            filterBlock(block);
            continue;
        }
        Block& slot = queue.toFill(n);
        slot.frames = block.frames;
        for (std::size_t k = 0; k < kLanes; ++k) std::copy_n(block.lane(k), block.frames, slot.lane(k));
        queue.filled();
    }
    queue.close();
    if (filterThread.joinable()) filterThread.join();
    if (!read) return false;
    if (sums.lfeSplit) sums.lfeSplit->finish();
    if (sums.hasSource && !sums.foldDownMeasured && !readSource(source, sourceFilter, stopped, sums, error))
        return false;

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
