/*
 * Supplies repeatable test signals, runs them through a Separator and reduces the resulting
 * streams to single figures. Tests build the two channels with noise() and sine(), pass them to
 * separate(), then judge the streams by energy() or peak(), with decibels() for ratios of energy.
 * The functions share no state, and each call of separate() uses its own Separator.
 */
#pragma once
// Test signals for the separation, and the separator run over whole signals.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "separation/separator.h"

namespace wexlo::separation::testing {

// level is the standard deviation, not a peak, so samples can exceed it. The same seed gives the
// same signal again.
inline std::vector<float> noise(std::size_t count, std::uint32_t seed, float level = 0.25f) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, level);
    std::vector<float> out(count);
    for (auto& v : out) v = normal(generator);
    return out;
}

inline std::vector<float> sine(std::size_t count, double hz, double rate, float level = 0.5f) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = level * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

// The whole signal through one separator, in blocks of blockSize samples.
inline Streams separate(const std::vector<float>& left, const std::vector<float>& right, std::uint32_t rate,
                        std::size_t blockSize = 4096) {
    Separator separator(rate);
    Streams out;
    // left sets the length, so right must be at least as long. 10000 samples go in as 4096, 4096
    // and 1808; an empty signal reaches only Finish.
    for (std::size_t start = 0; start < left.size(); start += blockSize) {
        const std::size_t count = std::min(blockSize, left.size() - start);
        separator.Push(left.data() + start, right.data() + start, count, out);
    }
    separator.Finish(out);
    return out;
}

inline double energy(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum;
}

inline double peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double decibels(double ratio) { return 10.0 * std::log10(ratio); }

}  // namespace wexlo::separation::testing
