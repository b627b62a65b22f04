#pragma once
// What the report measures of one file on its own, so that each file can be
// measured as soon as it is final: of a channel file its peaks, true peak and
// K-weighted step energies (of the LFE, its energy below and above 120 Hz
// instead), of the source the step energies of its two channels.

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

class FileMeter {
public:
    FileMeter() = default;
    FileMeter(const FileMeter&) = delete;
    FileMeter& operator=(const FileMeter&) = delete;

    // Channel `channel` of the set (FL ... SR) in `file`; an empty name is an error.
    void openChannel(std::size_t channel, const std::string& file);
    // The source the files name.
    void openSource(const UpmixFiles& files);

    // Goes on with silence to `total` frames, as a shorter file is counted in
    // the set. Call once the file is measured.
    void extendTo(std::uint64_t total);

    bool isSource() const { return source_.has_value(); }
    std::size_t channel() const { return channel_; }

    std::string path;  // of a channel file
    // Why the file could not be opened or read; then nothing else holds.
    std::string error;
    // Why the loudness filters cannot run at the file's rate.
    std::string meterError;

    std::uint32_t sampleRate = 0;
    std::uint64_t frames = 0;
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
    friend void measureSideBySide(const std::vector<FileMeter*>& files, const std::atomic<bool>& stop);

    void startFilters();
    // Reads and measures the next `count` frames, all within the file; false on a read error.
    bool readBlock(std::size_t count);

    std::size_t channel_ = 0;
    BlockReader reader_;
    std::optional<SourceInput> source_;
    KWeighting filter_;
    std::optional<HighPass> highPass_;
    std::uint64_t position_ = 0;
    std::array<std::vector<float>, 2> buffers_;
};

// Measures the files, which have not been read yet, side by side block by
// block until each has ended, has failed, or `stop` is set. Their K-weighting
// filters run two at a time.
void measureSideBySide(const std::vector<FileMeter*>& files, const std::atomic<bool>& stop);

}  // namespace wexlo
