#pragma once
// The K-weighting of BS.1770 (a high shelf, then a high pass) and the gates
// applied to the sums of squares of its output over 100 ms steps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/filter_lanes.h"

namespace wexlo {

struct KWeighting {
    Biquad shelf;
    HighPass highPass;
    std::uint32_t sampleRate = 0;  // the coefficients are those of this rate

    // False with a reason in `error` for a rate the filters cannot be designed for.
    bool design(std::uint32_t rateHz, std::string& error);
    Cascade cascade() const { return {shelf, highPass}; }
};

// The frames of a 100 ms step at `sampleRate`.
std::size_t stepFramesAt(std::uint32_t sampleRate);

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
