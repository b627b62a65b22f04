#pragma once
// The K-weighting of BS.1770 (a high shelf, then a high pass) and the gates
// applied to the sums of squares of its output over 100 ms steps.
//
// The filters run as two biquads in cascade (transposed direct form II), in
// double precision, over eight channels at once, one to each lane of a
// vector of eight doubles. A single filter spends most of its time waiting on
// its own last output; eight channels side by side overlap those waits. The
// tests hold every lane to a plain loop over one channel, to the last bit
// (the library builds without fused multiply-adds).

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

inline constexpr std::size_t kLanes = 8;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// s1, s2: the shelf's state; t1, t2: the high pass's.
struct LaneStates {
    Lanes s1{}, s2{}, t1{}, t2{};
};

struct KWeighting {
    Biquad shelf;
    HighPass highPass;
    std::uint32_t sampleRate = 0;  // the coefficients are those of this rate

    // False with a reason in `error` for a rate the filters cannot be designed for.
    bool design(std::uint32_t rateHz, std::string& error);

    // Filters `count` samples of kLanes channels (x[k], and lane k of the
    // states), adding each lane's sum of squares to lane k of `squares`. A
    // state decayed below 1e-30 is set to zero at the end, so that a long
    // silence does not run on denormal numbers.
    void run(LaneStates& states, const float* const* x, std::size_t count, Lanes& squares) const;
};

// The frames of a 100 ms step at `sampleRate`.
std::size_t stepFramesAt(std::uint32_t sampleRate);

// Integrated loudness in LUFS from the channels' weighted sums of squares of
// consecutive 100 ms steps: 400 ms blocks every 100 ms, gated at -70 LUFS and
// then 10 LU below the mean of the blocks that passed; -infinity when no
// block passes.
double gatedLoudnessLufs(const std::vector<double>& steps, std::size_t stepFrames);

}  // namespace wexlo
