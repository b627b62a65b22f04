#pragma once
// The report's own per-block arithmetic: peaks and clipped samples, the
// fold-down against the source and the sums behind the surround correlation.
// Sums are kept in double precision over the whole length.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace wexlo {

// The largest magnitude of a block of samples, compared as the bits of the
// floats with the sign cleared: for numbers that is the numbers' own order,
// and integer compares vectorise where a float max, bound to NaN's rules,
// does not. A NaN counts as silence, as std::max(peak, NaN) keeps the peak.
// Written without branches, so that the compiler vectorises the loops.
inline constexpr std::int32_t kInfinityBits = 0x7f800000;
inline constexpr std::int32_t kFullScaleBits = 0x3f800000;  // 1.0f

inline std::int32_t magnitudeBits(float value) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(value) & 0x7fffffff;
    const std::int32_t notANumber = -static_cast<std::int32_t>(bits > kInfinityBits);  // all ones for a NaN
    return bits & ~notANumber;
}

inline float largestMagnitude(const float* values, std::size_t count) {
    std::int32_t largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t bits = magnitudeBits(values[i]);
        largest = bits > largest ? bits : largest;
    }
    return std::bit_cast<float>(largest);
}

// Sample peak (largest magnitude) and samples at or beyond full scale.
struct PeakSums {
    float peak = 0.0f;
    std::uint64_t clipped = 0;

    void add(const float* values, std::size_t count);
};

// The fold-down of the set to stereo (ITU-R BS.775, centre and surrounds at -3 dB):
//   Lo = FL + 0.707 FC + 0.707 SL,   Ro = FR + 0.707 FC + 0.707 SR
// compared with the source L, R over the whole length:
//   error = 10 log10( sum((Lo - L)^2 + (Ro - R)^2) / sum(L^2 + R^2) )  dB
// The LFE is left out, as in the downmix. A fold-down equal to the source gives
// -infinity; one that is silent where the source is not gives 0 dB.
struct FoldDownSums {
    static constexpr double kGain = 0.707;
    double difference = 0.0;
    double source = 0.0;

    // One side of `count` frames: the front, centre and surround of that side
    // against the source's channel.
    void addSide(const float* front, const float* centre, const float* surround, const float* source,
                 std::size_t count);
    // Empty when the source is silent: then there is nothing to compare with.
    std::optional<double> errorDb() const;
};

// Pearson's correlation coefficient of two channels.
struct CorrelationSums {
    double n = 0.0, x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;

    void add(const float* first, const float* second, std::size_t count);
    // Empty when either channel is constant (silent), where it is undefined.
    std::optional<double> coefficient() const;
};

}  // namespace wexlo
