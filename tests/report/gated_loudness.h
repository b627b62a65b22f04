#pragma once
// BS.1770 integrated loudness of planar channels fed block by block, one
// channel at a time: the K-weighting of each by a plain loop, its weighted
// sum over 100 ms steps, and the gates (gatedLoudnessLufs). The tests' meter
// of our filters and gates without the report's reading of files around them,
// and the plain loop the filter lanes are held to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/k_weighting.h"

namespace wexlo {

// s1, s2: the shelf's state; t1, t2: the high pass's.
struct CascadeState {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
};

// Filters `count` samples of one channel with the operations of
// KWeighting::run, in its order, and returns the sum of the squares of the output.
double runCascade(const KWeighting& filter, CascadeState& state, const float* x, std::size_t count);

class GatedLoudness {
public:
    // One weight per channel: 1.0 for the fronts, 1.41 for the surrounds, 0.0
    // for a channel that does not count (the LFE). False with a reason in
    // `error` for a rate the filters cannot be designed for.
    bool start(const std::vector<double>& weights, std::uint32_t sampleRate, std::string& error);

    // `frames` samples of each channel, one buffer per channel.
    void add(const float* const* channels, std::size_t frames);

    // Integrated loudness in LUFS; -infinity when no block passes the gates.
    double integratedLufs() const { return gatedLoudnessLufs(steps_, stepFrames_); }

private:
    struct Channel {
        double weight = 0.0;
        CascadeState state;
        double squares = 0.0;  // of the current 100 ms step
    };

    KWeighting filter_;
    std::vector<Channel> channels_;
    std::size_t stepFrames_ = 0;
    std::size_t stepFilled_ = 0;
    std::vector<double> steps_;
};

}  // namespace wexlo
