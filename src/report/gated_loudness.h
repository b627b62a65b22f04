#pragma once
// BS.1770 integrated loudness of planar channels: K-weighting by two biquads
// per channel, mean squares over 400 ms blocks every 100 ms, and the two gates
// (-70 LUFS absolute, -10 LU relative) over a fixed histogram of block
// energies, so memory stays the same however long the files are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wexlo {

class GatedLoudness {
public:
    // One weight per channel: 1.0 for the fronts, 1.41 for the surrounds, 0.0
    // for a channel that does not count (the LFE). False with a reason in
    // `error` for a rate the filters cannot be designed for.
    bool start(const std::vector<double>& weights, std::uint32_t sampleRate, std::string& error);

    // `frames` samples of each channel, one buffer per channel.
    void add(const float* const* channels, std::size_t frames);

    // Integrated loudness in LUFS; -infinity when no block passes the gates.
    double integratedLufs() const;

    // The histogram's resolution, in LU.
    static constexpr double kBinLu = 0.01;

private:
    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Channel {
        double weight = 0.0;
        double s1 = 0, s2 = 0, t1 = 0, t2 = 0;  // the two filters' states
        double squares = 0.0;                   // of the current 100 ms step
    };
    struct Bin {
        std::uint64_t count = 0;
        double energy = 0.0;
    };

    void finishStep();

    Biquad shelf_, highPass_;
    std::vector<Channel> channels_;
    std::size_t stepFrames_ = 0;
    std::size_t stepFilled_ = 0;
    std::array<double, 4> steps_{};  // weighted sums of squares of the last four steps
    std::size_t stepsSeen_ = 0;
    std::vector<Bin> bins_;
};

}  // namespace wexlo
