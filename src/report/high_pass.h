#pragma once
// The high-pass that separates what an LFE channel carries above its band.
//
// A 4th-order Butterworth (two biquads, bilinear transform): its pass band is
// flat, so energy well above the corner is counted as it is, and it falls
// 24 dB per octave below, so a properly low-passed LFE gives a small figure.
// An IIR costs a few operations a sample in the streaming pass, where a
// brick-wall split by FFT would need overlapping blocks.

#include <array>
#include <cstddef>

#include "report/cascade_lanes.h"

namespace wexlo {

class HighPass {
public:
    HighPass(double cornerHz, double sampleRate);

    // Filters `count` samples and returns the sum of the squares of the output.
    double filterEnergy(const float* input, std::size_t count);

    // Both sections as one cascade for runCascadeLanes (the same filter, to
    // the last bits), and the state to go on from after such a run.
    Cascade cascade() const;
    void resume(const CascadeState& state);

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double z1 = 0.0, z2 = 0.0;  // transposed direct form II state
    };
    std::array<Biquad, 2> stages_;
};

}  // namespace wexlo
