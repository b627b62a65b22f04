#include "report/true_peak.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "base/vector_clones.h"

namespace wexlo {

namespace {

TruePeak::Phases designPhases() {
    constexpr double kCentre = 6.0;     // taps back to the sample phase 0 reproduces
    constexpr double kHalfWidth = 6.5;  // of the Hann window, just beyond the outermost tap
    TruePeak::Phases phases{};
    for (std::size_t p = 0; p < TruePeak::kPhases; ++p) {
        double taps[TruePeak::kTaps];
        double sum = 0.0;
        for (std::size_t j = 0; j < TruePeak::kTaps; ++j) {
            const double t =
                static_cast<double>(j) - kCentre + static_cast<double>(p) / static_cast<double>(TruePeak::kPhases);
            const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            taps[j] = sinc * 0.5 * (1.0 + std::cos(std::numbers::pi * t / kHalfWidth));
            sum += taps[j];
        }
        for (std::size_t j = 0; j < TruePeak::kTaps; ++j) phases[p][j] = static_cast<float>(taps[j] / sum);
    }
    return phases;
}

// Magnitudes compared as the bits of the floats with the sign cleared: for
// numbers that is the numbers' own order, and integer compares vectorise
// where a float max, bound to NaN's rules, does not. A NaN gives 0. Written
// without branches, so that the compiler vectorises the loops.
constexpr std::int32_t kInfinityBits = 0x7f800000;
constexpr std::int32_t kFullScaleBits = 0x3f800000;  // 1.0f

std::int32_t magnitudeBits(float value) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(value) & 0x7fffffff;
    return bits > kInfinityBits ? 0 : bits;
}

float largestMagnitude(const float* values, std::size_t count) {
    std::int32_t largest = 0;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, magnitudeBits(values[i]));
    return std::bit_cast<float>(largest);
}

// Outputs of one run: the run is skipped when no output in it can reach the peak so far.
constexpr std::size_t kRun = 64;

}  // namespace

const TruePeak::Phases TruePeak::kCoefficients = designPhases();

namespace {

// A bound on the magnitude of any output as computed, per unit of the
// largest input magnitude M under its taps. An output of phase p is
// y = sum over j of c[j] x[j], so |y| <= G M with G the sum of |c[j]| (about
// 1.92 for the half-sample phase, the largest). In float, the 12 products and
// 12 additions each round by at most u = 2^-24, so the computed
// |y| <= G M (1 + u)^24 < G M (1 + 2^-19); G summed in float is below the
// exact G by less than 12 u. Scaling the float sum by 1 + 2^-16 covers both
// with room: the bound times M never falls below a computed output.
float gainBound() {
    float largest = 0.0f;
    for (const auto& phase : TruePeak::kCoefficients) {
        float sum = 0.0f;
        for (float c : phase) sum += std::fabs(c);
        largest = std::max(largest, sum * (1.0f + 1.0f / 65536.0f));
    }
    return largest;
}
const float kGain = gainBound();

}  // namespace

TruePeak::TruePeak(bool skipQuiet) : skipQuiet_(skipQuiet) {}

// A window is kHistory samples and then the run's own: the history's first,
// from a copy, the others straight from the block.
void TruePeak::add(const float* values, std::size_t count) {
    if (count == 0) return;
    const std::size_t head = std::min(count, kHistory);
    float first[2 * kHistory];
    std::copy(history_.begin(), history_.end(), first);
    std::copy(values, values + head, first + kHistory);
    addRuns(first, head);
    if (count > head) addRuns(values + head - kHistory, count - head);
    // The last kHistory samples, of the history and the block together.
    if (count >= kHistory) {
        std::copy(values + count - kHistory, values + count, history_.begin());
    } else {
        std::copy(first + count, first + count + kHistory, history_.begin());
    }
}

WEXLO_VECTOR_CLONES void TruePeak::addRuns(const float* window, std::size_t count) {
    for (std::size_t start = 0; start < count; start += kRun) {
        const std::size_t n = std::min(kRun, count - start);
        const float* at = window + start;
        const float largest = largestMagnitude(at, n + kHistory);
        samplePeak_ = std::max(samplePeak_, largest);
        if (largest >= 1.0f) {
            for (std::size_t i = kHistory; i < kHistory + n; ++i) clipped_ += magnitudeBits(at[i]) >= kFullScaleBits;
        }
        // Neither a sample nor an output of this run can pass the peak so far:
        // the result is the same without computing them. (The product rounds
        // down by at most u, which the margin of kGain covers too.)
        if (skipQuiet_ && largest * kGain <= peak_) continue;
        peak_ = std::max(peak_, largest);
        addRun(at, n);
    }
}

// Output k of a phase is the sum over the taps j of c[j] * x[k - j], in that
// order; with the history in front, x[k - j] is window[k + kHistory - j].
// Sixteen outputs at a time, each summed in its own lane of a vector the
// compiler keeps in as many registers as it takes.
WEXLO_VECTOR_CLONES void TruePeak::addRun(const float* window, std::size_t count) {
    constexpr std::size_t kWidth = 16;
    using Floats = float __attribute__((vector_size(kWidth * sizeof(float))));
    using Bits = std::int32_t __attribute__((vector_size(kWidth * sizeof(float))));
    // Phase 0 gives the samples themselves, already in the peak.
    for (std::size_t p = 1; p < kPhases; ++p) {
        const auto& phase = kCoefficients[p];
        Floats loudest{};
        std::size_t k = 0;
        for (; k + kWidth <= count; k += kWidth) {
            Floats sum{};
            for (std::size_t j = 0; j < kTaps; ++j) {
                Floats x;
                std::memcpy(&x, window + kHistory - j + k, sizeof x);
                sum += phase[j] * x;
            }
            Bits bits;
            std::memcpy(&bits, &sum, sizeof bits);
            bits &= 0x7fffffff;
            Floats magnitude;
            std::memcpy(&magnitude, &bits, sizeof magnitude);
            loudest = magnitude > loudest ? magnitude : loudest;  // as std::max: a NaN leaves it
        }
        float most = 0.0f;
        for (std::size_t lane = 0; lane < kWidth; ++lane) most = std::max(most, loudest[lane]);
        for (; k < count; ++k) {
            float sum = 0.0f;
            for (std::size_t j = 0; j < kTaps; ++j) sum += phase[j] * window[kHistory - j + k];
            most = std::max(most, std::fabs(sum));
        }
        peak_ = std::max(peak_, most);
    }
}

}  // namespace wexlo
