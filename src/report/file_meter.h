#pragma once
// What the report measures of each file: of a channel file its sample peak,
// clipped samples, true peak and K-weighted step energies (of the LFE, its
// energy below and above 120 Hz instead), of the source the step energies of
// its two channels.
//
// A file on its own (the source, the LFE) is read in one pass as up to
// sixteen pieces side by side (eight of the source's two channels; a plan of
// pieces, planPieces), whose filters run together in vector registers
// (runCascadeLanes). FL, FR, FC, SL and SR are read together instead
// (CrossSetMeter), three pieces of each at a time, with the cross sums taken
// from the same readings: that reads each file once where the cross sums
// would read it again. Each piece after the first starts its filters half a
// second early, on the samples before it, with nothing counted: by then the
// filter has forgotten that it started from silence (its state decays by
// e^-100 and more), so the figures are those of one filter over the whole
// file to within rounding. The plan depends on the files' length and rate
// only, so a set gives the same figures bit for bit however and whenever it
// is measured.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/cross_sums.h"
#include "report/high_pass.h"
#include "report/k_weighting.h"
#include "report/set_sums.h"
#include "report/true_peak.h"
#include "report/upmix_report.h"

namespace wexlo {

inline constexpr std::size_t kReportBlockFrames = 16384;
inline constexpr std::size_t kLfeChannel = 3;
inline constexpr double kLfeCornerHz = 120.0;
inline constexpr std::size_t kCrossSetParts = 2;

class MeterPass;

// Pieces of a file: piece k covers [k * length, min(frames, (k + 1) * length)),
// its filters start `warmUp` frames before it (none for the first).
struct PiecePlan {
    std::size_t pieces = 0;
    std::uint64_t length = 0;  // whole 100 ms steps
    std::uint64_t warmUp = 0;  // whole 100 ms steps; 0 with one piece
};

// At most `most` pieces, none shorter than four warm-ups, so that the time
// spent warming up stays small; a short file is one piece.
PiecePlan planPieces(std::uint64_t frames, std::size_t stepFrames, std::size_t most);

class FileMeter {
public:
    // Channel `channel` of the set (FL ... SR) in `file`; an empty name is an error.
    FileMeter(std::size_t channel, const std::string& file);
    // The source `files` names.
    explicit FileMeter(const UpmixFiles& files);
    FileMeter(const FileMeter&) = delete;
    FileMeter& operator=(const FileMeter&) = delete;

    bool isSource() const { return source_.has_value(); }

    // Reads and measures the whole file, until it ends, fails, or `stop` is
    // set. Once.
    void measure(const std::atomic<bool>& stop);

    // Once measured: why the file could not be opened or read (then nothing
    // else holds), why its loudness filters cannot run at its rate, its rate
    // and length.
    const std::string& error() const { return error_; }
    const std::string& meterError() const { return meterError_; }
    std::uint32_t sampleRate() const { return sampleRate_; }
    std::uint64_t frames() const { return frames_; }

    // Goes on with silence to `total` frames, as a shorter file is counted in
    // the set. Call once, after measure().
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
    friend class MeterPass;  // reads the file, alone or beside others
    bool startFilters();

    std::size_t channel_ = 0;
    std::optional<UpmixFiles> source_;
    std::string error_;
    std::string meterError_;
    std::uint32_t sampleRate_ = 0;
    std::uint64_t frames_ = 0;
    KWeighting filter_;
    std::optional<HighPass> highPass_;
};

// FL, FR, FC, SL and SR (in that order) and the cross sums, in one reading of
// each file, in up to kCrossSetParts parts that threads can share.
class CrossSetMeter {
public:
    CrossSetMeter(const std::array<FileMeter*, 5>& meters, const UpmixFiles& files);
    ~CrossSetMeter();
    CrossSetMeter(const CrossSetMeter&) = delete;
    CrossSetMeter& operator=(const CrossSetMeter&) = delete;

    // Once, before the parts. False when the five cannot be read together:
    // they are not mono files of one rate and one length, or the source is at
    // their rate and not as long. Then nothing is measured: each file is to be
    // measured on its own, and the cross sums by measureCrossStretch.
    bool open();
    // Part `part` (below kCrossSetParts); parts may run at once, on different
    // threads. Stops early once `stop` is set.
    void measure(std::size_t part, const std::atomic<bool>& stop);
    // Once every part has run: each meter's figures, as its own measure()
    // would give them to within rounding, and the cross sums in `cross`; or
    // why not, on the meter of the file that failed or in `crossError`.
    void conclude(CrossSums& cross, std::string& crossError);

private:
    std::array<FileMeter*, 5> meters_;
    UpmixFiles files_;
    std::unique_ptr<MeterPass> pass_;
    bool opened_ = false;  // and every piece of every file with it
    std::string crossError_;
};

}  // namespace wexlo
