#pragma once
// True peak of one channel by 4x oversampling: the 48-tap interpolating filter
// of BS.1770 (Annex 2) as four phases of 12 taps, each phase run over a whole
// block so that the compiler vectorises it.

#include <array>
#include <cstddef>
#include <vector>

namespace wexlo {

class TruePeak {
public:
    TruePeak();

    // The next `count` samples of the channel.
    void add(const float* values, std::size_t count);

    // The largest magnitude of the oversampled signal and of the samples
    // themselves, linear (1.0 is full scale).
    double peak() const { return peak_; }

    static constexpr std::size_t kPhases = 4;
    static constexpr std::size_t kTaps = 12;  // per phase
    static const std::array<std::array<float, kTaps>, kPhases> kCoefficients;

private:
    void addRun(const float* window, std::size_t count);

    std::vector<float> window_;  // the last kTaps - 1 samples, then the block
    float peak_ = 0.0f;
};

}  // namespace wexlo
