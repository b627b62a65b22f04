#pragma once
// The peaks of one channel: its sample peak, its samples at or beyond full
// scale, and its true peak by 4x oversampling (BS.1770 Annex 2), a 48-tap
// interpolating filter as four phases of 12 taps, each phase run over a whole
// block so that the compiler vectorises it.
//
// The taps are a Hann-windowed sinc with each phase scaled to unit gain at
// 0 Hz, not the example table of the recommendation: that table's ripple reads
// a 5 kHz sine 0.17 dB above its peak, this one stays within 0.04 dB up to 15 kHz.

#include <array>
#include <cstddef>
#include <cstdint>

namespace wexlo {

class TruePeak {
public:
    // Runs of samples too quiet to pass the peak so far are not oversampled;
    // without `skipQuiet` every output is computed, which gives the same peak.
    TruePeak() : TruePeak(true) {}
    explicit TruePeak(bool skipQuiet);

    // The next `count` samples of the channel. A NaN counts as silence.
    void add(const float* values, std::size_t count);

    // Linear magnitudes (1.0 is full scale). The true peak is that of the
    // oversampled signal and the samples together.
    double peak() const { return peak_; }
    double samplePeak() const { return samplePeak_; }
    std::uint64_t clipped() const { return clipped_; }

    static constexpr std::size_t kPhases = 4;
    static constexpr std::size_t kTaps = 12;            // per phase
    static constexpr std::size_t kHistory = kTaps - 1;  // samples before a block that its outputs read
    // Phase p estimates the signal a quarter sample times p after the input
    // sample 6 taps back; phase 0 is that sample itself.
    using Phases = std::array<std::array<float, kTaps>, kPhases>;
    static const Phases kCoefficients;

private:
    // Runs of outputs over `count` samples after the kHistory in front of
    // `window`; addRun oversamples one.
    void addRuns(const float* window, std::size_t count);
    void addRun(const float* window, std::size_t count);

    std::array<float, kHistory> history_{};  // the last samples before the next block
    float peak_ = 0.0f;
    float samplePeak_ = 0.0f;
    std::uint64_t clipped_ = 0;
    bool skipQuiet_ = true;
};

}  // namespace wexlo
