/*
 * Turns the sums gathered in one reading of the files into the finished report. measureUpmix fills
 * a SetSums through readSet and passes it to assembleReport, which reads no audio itself and only
 * derives figures from those sums. A figure that cannot be given stays unset and a line in the
 * report's notes says why, while silence in a level shows as -infinity. Notes appear in the order
 * the code appends them: source, lengths, non-finite samples, LFE, surrounds.
 */
#include "report/set_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/k_weighting.h"
#include "report/block_reader.h"

namespace wexlo {

namespace {

// For amplitudes, hence 20 and not 10: 0.5 gives about -6.02 dB. Zero, a negative value or NaN
// fails the comparison and gives -infinity, so log10 sees positive input only.
double amplitudeDb(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

// One line when the files are not all of one length.
void noteLengths(const SetSums& sums, UpmixReport& report) {
    std::string list;
    bool differ = false;
    for (std::size_t c = 0; c < 6; ++c) {
        // Comparing with the first channel is enough: if no length differs from it, they are all
        // equal.
        differ = differ || sums.channels[c].frames != sums.channels[0].frames;
        list += std::string(c ? ", " : "") + kUpmixChannelNames[c] + " " + std::to_string(sums.channels[c].frames);
    }
    if (sums.hasSource) {
        differ = differ || sums.sourceFrames != sums.channels[0].frames;
        list += ", source " + std::to_string(sums.sourceFrames);
    }
    if (differ) {
        report.notes.push_back("The files differ in length (frames: " + list +
                               "); a shorter file counts as silent after its end.");
    }
}

// One line when a float file held samples that are not numbers or are infinite.
void noteNonFinite(const SetSums& sums, UpmixReport& report) {
    std::uint64_t count = 0;
    std::string list;
    const auto add = [&](const std::string& name, std::uint64_t n) {
        // Names without such samples stay out of the list, so an empty list means a count of zero
        // and no note.
        if (n == 0) return;
        count += n;
        list += (list.empty() ? "" : ", ") + name + " " + std::to_string(n);
    };
    for (std::size_t c = 0; c < 6; ++c) add(kUpmixChannelNames[c], sums.channels[c].nonFinite);
    add("source", sums.sourceNonFinite);
    if (count == 0) return;
    report.notes.push_back(std::to_string(count) + (count == 1 ? " sample was" : " samples were") +
                           " not a finite number (NaN or infinity) and counted as silence: " + list + ".");
}

}  // namespace

UpmixReport assembleReport(const UpmixFiles& files, const SetSums& sums) {
    const std::uint32_t rate = sums.sampleRate;
    UpmixReport report;
    report.sampleRate = rate;
    for (std::size_t c = 0; c < 6; ++c) {
        const ChannelSums& channel = sums.channels[c];
        ChannelMeasures& row = report.channels[c];
        row.name = kUpmixChannelNames[c];
        row.path = files.channels[c];
        row.frames = channel.frames;
        row.peakDbfs = amplitudeDb(channel.truePeak.samplePeak());
        row.truePeakDbtp = amplitudeDb(channel.truePeak.peak());  // never below the sample peak
        row.clippedSamples = channel.truePeak.clipped();
        // The longest channel sets the report's length; the source has no say in it.
        report.frames = std::max(report.frames, channel.frames);
    }
    report.loudnessLufs = gatedLoudnessLufs(sums.setSteps, stepFramesAt(rate));

    if (!sums.hasSource) {
        report.notes.push_back("No source given: the source loudness and the fold-down error are not available.");
    } else {
        // The steps were summed at the source's own rate, so the step length must come from that
        // rate and not from the set's.
        report.sourceLoudnessLufs = gatedLoudnessLufs(sums.sourceSteps, stepFramesAt(sums.sourceRate));
        // Negative when the set is the quieter: -20 against -18 LUFS gives -2 LU. With just one
        // side silent the difference is infinite and is kept.
        report.loudnessDifferenceLu = report.loudnessLufs - *report.sourceLoudnessLufs;
        if (std::isnan(*report.loudnessDifferenceLu)) report.loudnessDifferenceLu.reset();  // both silent
        if (!sums.foldDownMeasured) {
            report.notes.push_back("The source runs at " + rateText(sums.sourceRate) + " and the set at " +
                                   rateText(rate) + ": the fold-down error is not available.");
        } else {
            report.foldDownErrorDb = sums.foldDown.errorDb();
            if (!report.foldDownErrorDb)
                report.notes.push_back("The source is silent: the fold-down error is not available.");
        }
    }
    noteLengths(sums, report);
    noteNonFinite(sums, report);

    // The test on the total also keeps the division below from running on zero.
    if (!sums.lfeSplit) {
        report.notes.push_back("At " + rateText(rate) + " nothing lies above 120 Hz: the LFE share is not available.");
    } else if (sums.lfeSplit->total() > 0.0) {  // every sample weighs in one window at least
        const double above = sums.lfeSplit->above();
        // A ratio of energies, hence 10: a hundredth of the energy above the corner gives -20 dB.
        report.lfeAbove120HzDb =
            above > 0.0 ? 10.0 * std::log10(above / sums.lfeSplit->total()) : -std::numeric_limits<double>::infinity();
    } else {
        report.notes.push_back("The LFE channel is silent: its share above 120 Hz is not available.");
    }
    report.surroundCorrelation = sums.surround.coefficient();
    if (!report.surroundCorrelation) {
        report.notes.push_back("SL or SR does not vary: the surround correlation is not available.");
    }
    return report;
}

std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error) {
    // A failed reading may leave these sums partly filled; they are dropped here and no report is
    // made from them.
    SetSums sums;
    if (!readSet(
            files, [] { return false; }, sums, error))
        return std::nullopt;
    return assembleReport(files, sums);
}

}  // namespace wexlo
