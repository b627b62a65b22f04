#pragma once
// The K-weighting of BS.1770 (a high shelf, then a high pass) and the gates
// applied to the sums of squares of its output over 100 ms steps.
//
// The filters run as two biquads in cascade (transposed direct form II), in
// double precision, over eight channels at once, one to each lane of a
// vector of eight doubles. A single filter spends most of its time waiting on
// its own last output; eight channels side by side overlap those waits.
// runCascade is the same arithmetic for one channel: the reference the lanes
// are held to (the library builds without fused multiply-adds, so both give
// the same bits).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wexlo {

struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// A high pass of numerator 1, -2, 1: its multiplications by the numerator
// are additions.
struct HighPass {
    double a1 = 0, a2 = 0;
};

struct Cascade {
    Biquad first;
    HighPass second;
};

inline constexpr std::size_t kLanes = 8;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// s1, s2: the first section's state; t1, t2: the second's.
struct CascadeState {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
};
struct LaneStates {
    Lanes s1{}, s2{}, t1{}, t2{};
};

// Filters `count` samples of one channel and returns the sum of the squares
// of the output. A state decayed below 1e-30 is set to zero at the end, so
// that a long silence does not run on denormal numbers.
double runCascade(const Cascade& cascade, CascadeState& state, const float* x, std::size_t count);

// The same for kLanes channels (x[k], and lane k of the states), adding each
// lane's sum of squares to lane k of `squares`.
void runLanes(const Cascade& cascade, LaneStates& states, const float* const* x, std::size_t count, Lanes& squares);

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
