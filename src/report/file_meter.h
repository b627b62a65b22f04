#pragma once
// What the report measures of one file on its own, so that each file can be
// measured as soon as it is final. Two parts, each reading the file for
// itself, so that two threads can share one file:
//   samples: of a channel file its sample peak, clipped samples and true peak;
//   filters: of a channel file its K-weighted step energies (of the LFE, its
//            energy below and above 120 Hz instead), of the source the step
//            energies of its two channels.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/block_reader.h"
#include "report/high_pass.h"
#include "report/k_weighting.h"
#include "report/set_sums.h"
#include "report/source_input.h"
#include "report/true_peak.h"
#include "report/upmix_report.h"

namespace wexlo {

inline constexpr std::size_t kReportBlockFrames = 4096;
inline constexpr std::size_t kLfeChannel = 3;
inline constexpr double kLfeCornerHz = 120.0;

// Both: the two parts in one reading, when one thread takes them together.
enum class MeterPart { Samples, Filters, Both };

class FileMeter {
public:
    // Channel `channel` of the set (FL ... SR) in `file`; an empty name is an error.
    FileMeter(std::size_t channel, const std::string& file);
    // The source `files` names.
    explicit FileMeter(const UpmixFiles& files);
    FileMeter(const FileMeter&) = delete;
    FileMeter& operator=(const FileMeter&) = delete;

    bool isSource() const { return source_.has_value(); }
    bool hasPart(MeterPart part) const { return part == MeterPart::Filters || !isSource(); }
    bool hasSamples() const { return !isSource(); }
    // K-weighted channels the filters part runs (the LFE's high pass counts one).
    std::size_t filterLanes() const { return isSource() ? 2 : 1; }

    // Once the parts are measured: why the file could not be opened or read
    // (then nothing else holds), why its loudness filters cannot run at its
    // rate, its rate and length.
    const std::string& error() const { return samples_.error.empty() ? filters_.error : samples_.error; }
    const std::string& meterError() const { return meterError_; }
    std::uint32_t sampleRate() const { return filters_.sampleRate; }
    std::uint64_t frames() const { return filters_.frames; }

    // Goes on with silence to `total` frames, as a shorter file is counted in
    // the set. Call once, after both parts.
    void extendTo(std::uint64_t total);

    std::string path;  // of a channel file
    PeakSums peak;
    TruePeak truePeak;
    // K-weighted: one for a channel file, two for the source, none for the LFE.
    std::vector<StepEnergies> lanes;
    // The LFE's sums of squares, of the samples and of its high-pass output
    // (when the rate leaves room above 120 Hz).
    double energy = 0.0;
    double aboveEnergy = 0.0;
    bool highPassed = false;

private:
    friend void measureSideBySide(const std::vector<FileMeter*>& files, MeterPart part, const std::atomic<bool>& stop);

    // One part's own reading of the file.
    struct Cursor {
        BlockReader reader;
        std::optional<SourceInput> source;
        std::string error;
        std::uint32_t sampleRate = 0;
        std::uint64_t frames = 0;
        std::uint64_t position = 0;
        std::array<std::vector<float>, 2> buffers;
    };

    Cursor& cursor(MeterPart part) { return part == MeterPart::Samples ? samples_ : filters_; }  // Both: the filters'
    bool open(Cursor& cursor);
    void startFilters();
    // Reads and measures the part's next `count` frames, all within the file; false on a read error.
    bool readBlock(MeterPart part, std::size_t count);

    std::size_t channel_ = 0;
    std::optional<UpmixFiles> source_;
    Cursor samples_, filters_;
    std::string meterError_;
    KWeighting filter_;
    std::optional<HighPass> highPass_;
};

// Measures one part of the files side by side block by block until each has
// ended, has failed, or `stop` is set; their K-weighting filters run side by side.
void measureSideBySide(const std::vector<FileMeter*>& files, MeterPart part, const std::atomic<bool>& stop);

}  // namespace wexlo
