/*
 * Turns the finished sums of six channel meters, an optional source meter and their cross sums
 * into an UpmixReport. Failures are looked for first, and no meter is touched until none is found.
 * Then the sums are extended to one common length, in place for the caller's meters, before the
 * figures are read from them. A figure that cannot be had stays empty, with a note where one
 * applies, rather than failing the whole report.
 */
#include "report/assemble_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/source_input.h"

namespace wexlo {

namespace {

// BS.1770 channel weights: the surrounds +1.5 dB, the LFE not counted.
constexpr std::array<double, 6> kSetWeights{1.0, 1.0, 1.0, 0.0, 1.41, 1.41};

// Amplitudes take 20 log10, so 0.5 gives about -6.02 dB. Zero gives minus infinity, which the
// report carries as the level of silence.
double amplitudeDb(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

// The order decides which of several failures is told: a channel's own error, then a rate
// mismatch, then the source's error, and meter errors last. Rates are compared only once every
// channel is free of an error of its own. The source's rate is not checked here, because a
// differing one only costs the fold-down error.
std::optional<std::string> firstFailure(const std::array<FileMeter*, 6>& channels, const FileMeter* source) {
    for (const FileMeter* meter : channels) {
        if (!meter->error().empty()) return meter->error();
    }
    for (std::size_t c = 1; c < 6; ++c) {
        if (channels[c]->sampleRate() != channels[0]->sampleRate()) {
            return "The channel files differ in sample rate: FL " + rateText(channels[0]->sampleRate()) + ", " +
                   kUpmixChannelNames[c] + " " + rateText(channels[c]->sampleRate());
        }
    }
    if (source != nullptr && !source->error().empty()) return source->error();
    for (const FileMeter* meter : channels) {
        if (!meter->meterError().empty()) return "The channel files: " + meter->meterError();
    }
    if (source != nullptr && !source->meterError().empty()) return "The source: " + source->meterError();
    return std::nullopt;
}

// Applies the gates to the weighted sums of the channels' steps, channel by
// channel in set order, as one meter over all of them would.
double gatedLoudness(const std::vector<const StepEnergies*>& lanes, const std::vector<double>& weights,
                     std::uint32_t rate) {
    LoudnessGate gate;
    gate.start(stepFramesAt(rate));
    // The largest value stands for "no lane seen yet". If every lane is null it is still there
    // after the loop and becomes zero steps; otherwise the shortest lane sets the count, so no
    // index runs past a lane's end.
    std::size_t steps = std::numeric_limits<std::size_t>::max();
    for (const StepEnergies* lane : lanes) {
        if (lane != nullptr) steps = std::min(steps, lane->steps().size());
    }
    if (steps == std::numeric_limits<std::size_t>::max()) steps = 0;
    for (std::size_t s = 0; s < steps; ++s) {
        double weighted = 0.0;
        for (std::size_t c = 0; c < lanes.size(); ++c) {
            // A null lane adds nothing but keeps its place, so weights stay matched by index. With
            // 0.5 in FL and 0.5 in SL the step is 0.5 + 1.41 * 0.5 = 1.205.
            weighted += weights[c] * (lanes[c] != nullptr ? lanes[c]->steps()[s] : 0.0);
        }
        gate.addStep(weighted);
    }
    return gate.integratedLufs();
}

// One line when the files are not all of one length.
void noteLengths(const std::array<FileMeter*, 6>& channels, const FileMeter* source, UpmixReport& report) {
    std::string list;
    bool differ = false;
    for (std::size_t c = 0; c < 6; ++c) {
        // Comparing each file with the first is enough, since all are equal exactly when each
        // equals that one.
        differ = differ || channels[c]->frames() != channels[0]->frames();
        list += std::string(c ? ", " : "") + kUpmixChannelNames[c] + " " + std::to_string(channels[c]->frames());
    }
    if (source != nullptr) {
        differ = differ || source->frames() != channels[0]->frames();
        list += ", source " + std::to_string(source->frames());
    }
    if (differ) {
        report.notes.push_back("The files differ in length (frames: " + list +
                               "); a shorter file counts as silent after its end.");
    }
}

}  // namespace

std::optional<UpmixReport> assembleReport(const std::array<FileMeter*, 6>& channels, FileMeter* source,
                                          const CrossSums& cross, const std::optional<std::string>& crossError,
                                          std::string& error) {
    if (auto failure = firstFailure(channels, source)) {
        error = *failure;
        return std::nullopt;
    }
    if (crossError) {
        error = *crossError;
        return std::nullopt;
    }
    const std::uint32_t rate = channels[0]->sampleRate();
    UpmixReport report;
    report.sampleRate = rate;
    for (const FileMeter* meter : channels) report.frames = std::max(report.frames, meter->frames());
    // The source counts towards the common length but not towards report.frames: channels of 1000
    // frames with a source of 1200 give a report of 1000 and sums extended to 1200.
    const std::uint64_t total = std::max(report.frames, source != nullptr ? source->frames() : 0);
    for (FileMeter* meter : channels) meter->extendTo(total);
    // The cross sums come in as const, so a copy is extended and the caller's stay as they were.
    CrossSums crossSums = cross;
    crossSums.extendTo(total);
    if (source != nullptr) source->extendTo(total);

    std::vector<const StepEnergies*> setLanes;
    for (std::size_t c = 0; c < 6; ++c) {
        const FileMeter& meter = *channels[c];
        ChannelMeasures& row = report.channels[c];
        row.name = kUpmixChannelNames[c];
        row.path = meter.path;
        row.frames = meter.frames();
        row.peakDbfs = amplitudeDb(meter.peak.peak);
        row.truePeakDbtp = amplitudeDb(meter.truePeak.peak());  // never below the sample peak
        row.clippedSamples = meter.peak.clipped;
        // Index c must stay the channel's place in the set, so a meter without lanes is entered as
        // null rather than left out.
        setLanes.push_back(meter.lanes.empty() ? nullptr : &meter.lanes[0]);
    }
    report.loudnessLufs = gatedLoudness(setLanes, {kSetWeights.begin(), kSetWeights.end()}, rate);

    if (source == nullptr) {
        report.notes.push_back("No source given: the source loudness and the fold-down error are not available.");
    } else {
        // Gated at the source's own rate, which may differ from the set's and sets the step
        // length. The source meter must hold a left and a right lane here.
        report.sourceLoudnessLufs = gatedLoudness({&source->lanes[0], &source->lanes[1]}, {1.0, 1.0}, source->sampleRate());
        report.loudnessDifferenceLu = report.loudnessLufs - *report.sourceLoudnessLufs;
        // Minus infinity less minus infinity is NaN, which is turned into an empty value. With one
        // side silent the difference is infinite and is kept.
        if (std::isnan(*report.loudnessDifferenceLu)) report.loudnessDifferenceLu.reset();  // both silent
        if (!cross.foldDownMeasured) {
            report.notes.push_back("The source runs at " + rateText(source->sampleRate()) + " and the set at " +
                                   rateText(rate) + ": the fold-down error is not available.");
        } else {
            report.foldDownErrorDb = crossSums.foldDown.errorDb();
            if (!report.foldDownErrorDb) report.notes.push_back("The source is silent: the fold-down error is not available.");
        }
    }
    noteLengths(channels, source, report);

    const FileMeter& lfe = *channels[kLfeChannel];
    if (!lfe.highPassed) {
        report.notes.push_back("At " + rateText(rate) + " nothing lies above 120 Hz: the LFE share is not available.");
    } else if (lfe.energy > 0.0) {
        // These are energies, so the factor is 10: a hundredth of the energy above the limit gives
        // -20 dB.
        report.lfeAbove120HzDb = lfe.aboveEnergy > 0.0 ? 10.0 * std::log10(lfe.aboveEnergy / lfe.energy)
                                                       : -std::numeric_limits<double>::infinity();
    } else {
        report.notes.push_back("The LFE channel is silent: its share above 120 Hz is not available.");
    }
    report.surroundCorrelation = crossSums.surround.coefficient();
    if (!report.surroundCorrelation) {
        report.notes.push_back("SL or SR does not vary: the surround correlation is not available.");
    }
    return report;
}

}  // namespace wexlo
