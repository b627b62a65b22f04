// One pass over the six channel files and the source, block by block: the
// sums, the true peaks and the loudness meters see the same blocks.

#include "report/measure_upmix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "report/block_reader.h"
#include "report/high_pass.h"
#include "report/loudness_worker.h"
#include "report/gated_loudness.h"
#include "report/set_sums.h"
#include "report/true_peak.h"

namespace wexlo {

namespace {

constexpr std::size_t kBlockFrames = 4096;
constexpr std::size_t kLfe = 3, kSl = 4, kSr = 5;
constexpr double kLfeCornerHz = 120.0;

// BS.1770 channel weights: the surrounds +1.5 dB, the LFE not counted.
const std::vector<double> kSetWeights{1.0, 1.0, 1.0, 0.0, 1.41, 1.41};

double amplitudeDb(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

std::string rateText(std::uint32_t rate) { return std::to_string(rate) + " Hz"; }

// The source as two channels, from a stereo file or from two mono files.
class SourceInput {
public:
    bool open(const UpmixFiles& files, std::string& error) {
        if (!files.sourceStereo.empty()) {
            stereo_ = true;
            if (!left_.open(files.sourceStereo, "source", error)) return false;
            if (left_.channels() != 2) {
                error = "source: " + files.sourceStereo + " has " + std::to_string(left_.channels()) +
                        " channels; a stereo source has 2";
                return false;
            }
            return true;
        }
        if (files.sourceLeft.empty() || files.sourceRight.empty()) {
            error = "source: a left and a right file are both needed";
            return false;
        }
        if (!left_.open(files.sourceLeft, "source left", error) ||
            !right_.open(files.sourceRight, "source right", error)) {
            return false;
        }
        const std::pair<const BlockReader*, const std::string*> sides[] = {{&left_, &files.sourceLeft},
                                                                            {&right_, &files.sourceRight}};
        for (const auto& [reader, path] : sides) {
            if (reader->channels() != 1) {
                error = "source: " + *path + " has " + std::to_string(reader->channels()) + " channels; it should be mono";
                return false;
            }
        }
        if (left_.sampleRate() != right_.sampleRate()) {
            error = "source: the left file runs at " + rateText(left_.sampleRate()) + " and the right at " +
                    rateText(right_.sampleRate());
            return false;
        }
        return true;
    }

    std::uint32_t sampleRate() const { return left_.sampleRate(); }
    std::uint64_t frames() const { return stereo_ ? left_.frames() : std::max(left_.frames(), right_.frames()); }

    bool read(float* left, float* right, std::size_t frames, std::string& error) {
        if (stereo_) return left_.readStereo(left, right, frames, error);
        return left_.read(left, frames, error) && right_.read(right, frames, error);
    }

private:
    bool stereo_ = false;
    BlockReader left_;  // the stereo file, or the left one
    BlockReader right_;
};

bool openChannels(const UpmixFiles& files, std::array<BlockReader, 6>& readers, std::string& error) {
    for (std::size_t c = 0; c < 6; ++c) {
        const std::string name = kUpmixChannelNames[c];
        if (files.channels[c].empty()) {
            error = name + ": no file given";
            return false;
        }
        if (!readers[c].open(files.channels[c], name, error)) return false;
        if (readers[c].channels() != 1) {
            error = name + ": " + files.channels[c] + " has " + std::to_string(readers[c].channels()) +
                    " channels; a channel file is mono";
            return false;
        }
    }
    for (std::size_t c = 1; c < 6; ++c) {
        if (readers[c].sampleRate() != readers[0].sampleRate()) {
            error = "The channel files differ in sample rate: FL " + rateText(readers[0].sampleRate()) + ", " +
                    kUpmixChannelNames[c] + " " + rateText(readers[c].sampleRate());
            return false;
        }
    }
    return true;
}

// One line when the files are not all of one length.
void noteLengths(const std::array<BlockReader, 6>& readers, const SourceInput* source, UpmixReport& report) {
    std::string list;
    bool differ = false;
    for (std::size_t c = 0; c < 6; ++c) {
        differ = differ || readers[c].frames() != readers[0].frames();
        list += std::string(c ? ", " : "") + kUpmixChannelNames[c] + " " + std::to_string(readers[c].frames());
    }
    if (source) {
        differ = differ || source->frames() != readers[0].frames();
        list += ", source " + std::to_string(source->frames());
    }
    if (differ) {
        report.notes.push_back("The files differ in length (frames: " + list +
                               "); a shorter file counts as silent after its end.");
    }
}

}  // namespace

std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error) {
    std::array<BlockReader, 6> readers;
    if (!openChannels(files, readers, error)) return std::nullopt;
    const std::uint32_t rate = readers[0].sampleRate();

    std::optional<SourceInput> source;
    if (files.hasSource()) {
        source.emplace();
        if (!source->open(files, error)) return std::nullopt;
    }
    const bool foldDown = source && source->sampleRate() == rate;

    GatedLoudness setMeter;
    if (!setMeter.start(kSetWeights, rate, error)) {
        error = "The channel files: " + error;
        return std::nullopt;
    }
    GatedLoudness sourceMeter;
    if (source && !sourceMeter.start({1.0, 1.0}, source->sampleRate(), error)) {
        error = "The source: " + error;
        return std::nullopt;
    }

    UpmixReport report;
    report.sampleRate = rate;
    for (const BlockReader& reader : readers) report.frames = std::max(report.frames, reader.frames());
    const std::uint64_t total = std::max(report.frames, source ? source->frames() : 0);

    // Every buffer is sized here; the loop below allocates nothing. Two of each:
    // the loudness worker measures one block while the next is read into the other.
    struct Buffers {
        std::vector<float> channelValues = std::vector<float>(6 * kBlockFrames);
        std::vector<float> sourceValues = std::vector<float>(2 * kBlockFrames);
        std::array<const float*, 6> channel{};
        std::array<const float*, 2> sourceChannels{};
    };
    std::array<Buffers, 2> buffers;
    for (Buffers& b : buffers) {
        for (std::size_t c = 0; c < 6; ++c) b.channel[c] = &b.channelValues[c * kBlockFrames];
        b.sourceChannels = {&b.sourceValues[0], &b.sourceValues[kBlockFrames]};
    }

    std::array<PeakSums, 6> peaks;
    std::array<TruePeak, 6> truePeaks;
    FoldDownSums foldDownSums;
    CorrelationSums surroundSums;
    const bool lfeFilterable = 2.0 * kLfeCornerHz < rate;
    HighPass lfeHighPass(kLfeCornerHz, lfeFilterable ? rate : 4.0 * kLfeCornerHz);
    double lfeEnergy = 0.0;
    double lfeAboveEnergy = 0.0;

    {
        LoudnessWorker loudness(setMeter, source ? &sourceMeter : nullptr);
        std::size_t block = 0;
        for (std::uint64_t done = 0; done < total; ++block) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - done));
            Buffers& b = buffers[block % 2];
            float* const left = &b.sourceValues[0];
            float* const right = &b.sourceValues[kBlockFrames];
            bool read = true;
            for (std::size_t c = 0; c < 6 && read; ++c) read = readers[c].read(&b.channelValues[c * kBlockFrames], n, error);
            if (read && source) read = source->read(left, right, n, error);
            // The other buffer is free again once its block is measured.
            loudness.wait();
            if (!read) return std::nullopt;
            loudness.post(b.channel.data(), source ? b.sourceChannels.data() : nullptr, n);

            for (std::size_t c = 0; c < 6; ++c) {
                peaks[c].add(b.channel[c], n);
                truePeaks[c].add(b.channel[c], n);
            }
            const float* lfe = b.channel[kLfe];
            for (std::size_t i = 0; i < n; ++i) lfeEnergy += static_cast<double>(lfe[i]) * lfe[i];
            if (lfeFilterable) lfeAboveEnergy += lfeHighPass.filterEnergy(lfe, n);
            surroundSums.add(b.channel[kSl], b.channel[kSr], n);
            if (foldDown) foldDownSums.add(b.channel, left, right, n);
            done += n;
        }
        loudness.wait();
    }

    for (std::size_t c = 0; c < 6; ++c) {
        ChannelMeasures& row = report.channels[c];
        row.name = kUpmixChannelNames[c];
        row.path = files.channels[c];
        row.frames = readers[c].frames();
        row.peakDbfs = amplitudeDb(peaks[c].peak);
        row.truePeakDbtp = amplitudeDb(truePeaks[c].peak());  // never below the sample peak
        row.clippedSamples = peaks[c].clipped;
    }
    report.loudnessLufs = setMeter.integratedLufs();

    if (!source) {
        report.notes.push_back("No source given: the source loudness and the fold-down error are not available.");
    } else {
        report.sourceLoudnessLufs = sourceMeter.integratedLufs();
        report.loudnessDifferenceLu = report.loudnessLufs - *report.sourceLoudnessLufs;
        if (std::isnan(*report.loudnessDifferenceLu)) report.loudnessDifferenceLu.reset();  // both silent
        if (!foldDown) {
            report.notes.push_back("The source runs at " + rateText(source->sampleRate()) + " and the set at " +
                                   rateText(rate) + ": the fold-down error is not available.");
        } else {
            report.foldDownErrorDb = foldDownSums.errorDb();
            if (!report.foldDownErrorDb) report.notes.push_back("The source is silent: the fold-down error is not available.");
        }
    }
    noteLengths(readers, source ? &*source : nullptr, report);

    if (!lfeFilterable) {
        report.notes.push_back("At " + rateText(rate) + " nothing lies above 120 Hz: the LFE share is not available.");
    } else if (lfeEnergy > 0.0) {
        report.lfeAbove120HzDb = lfeAboveEnergy > 0.0 ? 10.0 * std::log10(lfeAboveEnergy / lfeEnergy)
                                                      : -std::numeric_limits<double>::infinity();
    } else {
        report.notes.push_back("The LFE channel is silent: its share above 120 Hz is not available.");
    }
    report.surroundCorrelation = surroundSums.coefficient();
    if (!report.surroundCorrelation) {
        report.notes.push_back("SL or SR does not vary: the surround correlation is not available.");
    }
    return report;
}

}  // namespace wexlo
