#pragma once
// Test signals as 16-bit samples, and the six files of a set written from them.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "report/upmix_report.h"
#include "temp_dir.h"
#include "wav_samples.h"

namespace wexlo::testing {

inline constexpr std::uint32_t kRate = 48000;

// amplitude is a fraction of full scale (32767).
inline std::vector<int> sine(double amplitude, double hz, double seconds, double phase = 0.0) {
    std::vector<int> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int>(std::lround(amplitude * 32767.0 *
                                              std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase)));
    }
    return out;
}

// Gaussian noise of `rms` (a fraction of full scale), clipped to 16 bits; the
// same samples for the same seed.
inline std::vector<int> noise(double rms, std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, rms * 32767.0);
    std::vector<int> out(count);
    for (int& s : out) s = static_cast<int>(std::clamp(std::lround(gauss(random)), -32768L, 32767L));
    return out;
}

inline std::vector<int> silence(double seconds) { return std::vector<int>(static_cast<std::size_t>(seconds * kRate)); }

// Writes FL..SR as name_FL.wav ... and returns the paths.
inline UpmixFiles writeSet(const TempDir& dir, const std::array<std::vector<int>, 6>& channels,
                           std::uint32_t rate = kRate) {
    UpmixFiles files;
    for (std::size_t c = 0; c < 6; ++c) {
        files.channels[c] = dir.file(std::string("set_") + kUpmixChannelNames[c] + ".wav");
        writePcm(files.channels[c], 1, rate, 16, channels[c]);
    }
    return files;
}

inline std::vector<int> interleave(const std::vector<int>& left, const std::vector<int>& right) {
    std::vector<int> out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

}  // namespace wexlo::testing
