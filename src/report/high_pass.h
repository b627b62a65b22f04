#pragma once
// The high-pass that separates what an LFE channel carries above its band.
//
// A 4th-order Butterworth (two biquads, bilinear transform): its pass band is
// flat, so energy well above the corner is counted as it is, and it falls
// 24 dB per octave below, so a properly low-passed LFE gives a small figure.
// An IIR costs a few operations a sample in the streaming pass, where a
// brick-wall split by FFT would need overlapping blocks.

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
    Cascade sections_;
    CascadeState state_;  // transposed direct form II: s1, s2 of the first section, t1, t2 of the second
};

}  // namespace wexlo
