#pragma once
// Test signals as 16-bit samples, and the six files of a set written from them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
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
        out[i] = static_cast<int>(std::lround(
            amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase)));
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

// A 32-bit float WAV file (format tag 3), which may hold NaN and infinity.
inline void writeFloat(const std::string& path, std::uint16_t channels, std::uint32_t rate,
                       const std::vector<float>& samples) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xffu);
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 4);
    bytes += "RIFF";
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4), put(3, 2), put(channels, 2), put(rate, 4), put(rate * channels * 4u, 4), put(channels * 4u, 2),
        put(32, 2);
    bytes += "data";
    put(data, 4);
    for (float v : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put(bits, 4);
    }
    std::ofstream(path, std::ios::binary) << bytes;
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
