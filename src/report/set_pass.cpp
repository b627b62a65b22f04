#include "report/set_pass.h"

#include <algorithm>
#include <system_error>
#include <thread>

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
        : cascade_(filter.cascade()), stepFrames_(stepFramesAt(filter.sampleRate)), keep_(keep) {}

    void add(const std::array<float*, kLanes>& x, std::size_t count) {
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, stepFrames_ - filled_);
            std::array<const float*, kLanes> at;
            for (std::size_t k = 0; k < kLanes; ++k) at[k] = x[k] + done;
            runLanes(cascade_, states_, at.data(), n, squares_);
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
    Cascade cascade_;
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

// The source alone, at a rate of its own.
bool readSource(SourceInput& source, const KWeighting& filter, const std::atomic<bool>& stop, SetSums& sums,
                std::string& error) {
    std::vector<float> buffers(3 * kBlockFrames, 0.0f);
    float* const silence = buffers.data() + 2 * kBlockFrames;
    std::array<float*, kLanes> x;
    x.fill(silence);
    x[0] = buffers.data();
    x[1] = buffers.data() + kBlockFrames;
    Steps steps(filter, {&sums.sourceSteps[0], &sums.sourceSteps[1]});
    for (std::uint64_t position = 0; position < source.frames();) {
        if (stop) return false;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, source.frames() - position));
        if (!source.read(x[0], x[1], n, error)) return false;
        steps.add(x, n);
        position += n;
    }
    return true;
}

// The LFE, which takes no part in the loudness or the cross sums, on a
// thread of its own: its split costs about as much as the loudness filters
// of all the others.
bool readLfe(BlockReader& lfe, std::uint64_t total, const std::atomic<bool>& stop, const std::atomic<bool>& failed,
             SetSums& sums, std::string& error) {
    ChannelSums& channel = sums.channels[kLfeChannel];
    std::optional<LfeSplit> split;
    if (sums.lfeSplit) split.emplace(sums.sampleRate, kLfeCornerHz);
    std::vector<float> x(kBlockFrames);
    for (std::uint64_t position = 0; position < total;) {
        if (stop || failed) return false;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - position));
        if (!lfe.read(x.data(), n, error)) return false;
        channel.peak.add(x.data(), n);
        channel.truePeak.add(x.data(), n);
        sums.lfeEnergy += sumOfSquares(x.data(), n);
        if (split) split->add(x.data(), n);
        position += n;
    }
    if (split) {
        split->finish();
        sums.lfeAbove = split->above();
        sums.lfeSpectrum = split->total();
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

    // Lanes 0 to 5 are the channel files, 6 and 7 the source at the set's rate, or silence.
    std::vector<float> buffers((kLanes + 1) * kBlockFrames, 0.0f);
    std::array<float*, kLanes> x;
    for (std::size_t k = 0; k < kLanes; ++k)
        x[k] = buffers.data() + (k < 6 || sums.foldDownMeasured ? k : kLanes) * kBlockFrames;
    std::array<std::vector<double>*, kLanes> keep{};
    for (std::size_t c = 0; c < 6; ++c) keep[c] = c == kLfeChannel ? nullptr : &sums.channels[c].steps;
    if (sums.foldDownMeasured) keep[6] = &sums.sourceSteps[0], keep[7] = &sums.sourceSteps[1];
    Steps steps(filter, keep);
    sums.lfeSplit = 2.0 * kLfeCornerHz < rate;

    std::atomic<bool> failed{false};
    bool lfeRead = false;
    std::string lfeError;
    const auto measureLfe = [&] { lfeRead = readLfe(channels[kLfeChannel], total, stop, failed, sums, lfeError); };
    std::thread lfeThread;
    try {
        lfeThread = std::thread(measureLfe);
    } catch (const std::system_error&) {
        measureLfe();  // no second thread to be had
    }
    bool read = true;
    for (std::uint64_t position = 0; read && position < total;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - position));
        for (std::size_t c = 0; read && c < 6; ++c) {
            if (c == kLfeChannel) continue;
            read = channels[c].read(x[c], n, error);
            sums.channels[c].peak.add(x[c], n);
            sums.channels[c].truePeak.add(x[c], n);
        }
        if (read && sums.foldDownMeasured) {
            read = source.read(x[6], x[7], n, error);
            sums.foldDown.addSide(x[0], x[2], x[4], x[6], n);
            sums.foldDown.addSide(x[1], x[2], x[5], x[7], n);
        }
        steps.add(x, n);
        sums.surround.add(x[4], x[5], n);
        position += n;
        read = read && !stop;
    }
    failed = !read;
    if (lfeThread.joinable()) lfeThread.join();
    if (!read) return false;
    if (!lfeRead) {
        error = lfeError;
        return false;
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
