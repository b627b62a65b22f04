// The LFE's share above 120 Hz against the spectrum of the whole signal,
// computed here by the plain definition of the DFT.

#include "report/lfe_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace wexlo {
namespace {

constexpr double kCorner = 120.0;

// Gaussian noise through a 2-pole low-pass (the audio-EQ cookbook's, q = 0.707)
// at `cornerHz`, faded in and out over a fifth of a second.
std::vector<float> lowPassedNoise(std::uint32_t rate, double seconds, double cornerHz, unsigned seed) {
    const double w = 2.0 * std::numbers::pi * cornerHz / rate;
    const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - std::cos(w)) / 2.0 / a0, b1 = (1.0 - std::cos(w)) / a0, b2 = b0;
    const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 0.3);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const std::size_t fade = rate / 5;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = gauss(random);
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        const std::size_t edge = std::min(i, out.size() - 1 - i);
        const double gain =
            edge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / static_cast<double>(fade))
                        : 1.0;
        out[i] = static_cast<float>(y * gain);
    }
    return out;
}

// The share above the corner, in dB, from the DFT of the whole signal: the
// bins up to the corner summed one by one, the rest by Parseval.
double spectrumShareDb(const std::vector<float>& x, std::uint32_t rate) {
    const std::size_t n = x.size();
    double total = 0.0;
    for (float v : x) total += static_cast<double>(v) * v;
    double below = 0.0;
    for (std::size_t k = 0; static_cast<double>(k) * rate / static_cast<double>(n) <= kCorner; ++k) {
        double re = 0.0, im = 0.0;
        const double step = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) {
            re += x[i] * std::cos(step * static_cast<double>(i));
            im -= x[i] * std::sin(step * static_cast<double>(i));
        }
        below += (k == 0 ? 1.0 : 2.0) * (re * re + im * im) / static_cast<double>(n);
    }
    return 10.0 * std::log10((total - below) / total);
}

double splitShareDb(const std::vector<float>& x, std::uint32_t rate) {
    LfeSplit split(rate, kCorner);
    // Uneven blocks, as the reading hands them over.
    for (std::size_t at = 0, block = 1; at < x.size(); at += block, block = block * 11 % 20011 + 1) {
        split.add(x.data() + at, std::min(block, x.size() - at));
    }
    split.finish();
    return 10.0 * std::log10(split.above() / split.total());
}

TEST(LfeSplit, AgreesWithTheSpectrumOfTheWholeSignal) {
    struct Case {
        std::uint32_t rate;
        double cornerHz;  // of the noise's low-pass
    };
    // A bass-heavy LFE (its low-pass at 80 Hz and at 120 Hz), one that
    // reaches well above its band, and one at another rate.
    for (const Case& c : {Case{48000, 80}, Case{48000, 120}, Case{48000, 400}, Case{44100, 100}}) {
        SCOPED_TRACE(c.cornerHz);
        const std::vector<float> x = lowPassedNoise(c.rate, 3, c.cornerHz, 5);
        const double expected = spectrumShareDb(x, c.rate);
        EXPECT_NEAR(splitShareDb(x, c.rate), expected, 0.2) << c.rate << " Hz";
    }
}

// Every sample weighs in two windows: a signal that is all at the start or
// all at the end is counted as it is anywhere else, and so is one shorter
// than a window.
TEST(LfeSplit, CountsTheEdgesAndShortSignals) {
    const std::vector<float> x = lowPassedNoise(48000, 1.5, 400, 9);
    const double expected = spectrumShareDb(x, 48000);
    std::vector<float> padded(x);
    padded.insert(padded.end(), 48000 * 2, 0.0f);
    EXPECT_NEAR(splitShareDb(padded, 48000), expected, 0.2);
    padded.assign(48000 * 2, 0.0f);
    padded.insert(padded.end(), x.begin(), x.end());
    EXPECT_NEAR(splitShareDb(padded, 48000), expected, 0.2);
    const std::vector<float> shortNoise = lowPassedNoise(48000, 0.1, 400, 11);
    EXPECT_NEAR(splitShareDb(shortNoise, 48000), spectrumShareDb(shortNoise, 48000), 0.5);
}

}  // namespace
}  // namespace wexlo
