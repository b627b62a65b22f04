#pragma once
// The K-weighting of BS.1770 (a high shelf, then a high pass) and the sums of
// squares of its output over 100 ms steps. One channel at a time here, in
// double precision (the gates, the silence after a short file); many at once
// through runCascadeLanes (cascade()).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/cascade_lanes.h"

namespace wexlo {

struct KWeighting {
    Biquad shelf, highPass;
    std::uint32_t sampleRate = 0;  // the coefficients are those of this rate

    // False with a reason in `error` for a rate the filters cannot be designed for.
    bool design(std::uint32_t rateHz, std::string& error);
    // Both stages as one cascade for runCascadeLanes (the same filter; its
    // products round with their sums, so the last bits differ from squares()).
    Cascade cascade() const;

    // The filter states of one channel: the shelf's, then the high pass's.
    using State = CascadeState;
    // Filters `count` samples and returns the sum of the squares of the output.
    double squares(State& state, const float* x, std::size_t count) const;
};

// The frames of a 100 ms step at `sampleRate`.
std::size_t stepFramesAt(std::uint32_t sampleRate);

// One channel's K-weighted sums of squares, one per complete 100 ms step from
// its first frame: a few kilobytes an hour, from which the gates are applied
// once every channel is known.
class StepEnergies {
public:
    void start(const KWeighting& filter, std::size_t stepFrames);

    void add(const float* x, std::size_t count);

    // Takes over where a pass over the first `position` frames left off:
    // `steps` complete, `squares` summed of the `stepFilled` frames after
    // them, the filter in `state`.
    void resume(std::vector<double> steps, const KWeighting::State& state, std::uint64_t position,
                std::size_t stepFilled, double squares);

    std::uint64_t position() const { return position_; }
    const std::vector<double>& steps() const { return steps_; }

private:
    void advance(std::size_t count);

    const KWeighting* filter_ = nullptr;
    KWeighting::State state_;
    std::size_t stepFrames_ = 0;
    std::size_t stepFilled_ = 0;
    std::uint64_t position_ = 0;
    double squares_ = 0.0;  // of the step being filled
    std::vector<double> steps_;
};

// The two gates of BS.1770 (-70 LUFS absolute, -10 LU relative) over 400 ms
// blocks every 100 ms, from the weighted sums of squares of the steps, with a
// fixed histogram of block energies, so memory stays the same however long
// the files are.
class LoudnessGate {
public:
    void start(std::size_t stepFrames);
    // The channels' weighted sum of squares of the next 100 ms step.
    void addStep(double weightedSquares);
    // Integrated loudness in LUFS; -infinity when no block passes the gates.
    double integratedLufs() const;

    static constexpr double kBinLu = 0.01;

private:
    struct Bin {
        std::uint64_t count = 0;
        double energy = 0.0;
    };
    std::size_t stepFrames_ = 0;
    double steps_[4] = {};  // of the last four steps
    std::size_t stepsSeen_ = 0;
    std::vector<Bin> bins_;
};

}  // namespace wexlo
