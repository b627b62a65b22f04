#pragma once
// The largest magnitude of a block of samples, compared as the bits of the
// floats with the sign cleared: for numbers that is the numbers' own order,
// and integer compares vectorise where a float max, bound to NaN's rules,
// does not. A NaN counts as silence, as std::max(peak, NaN) keeps the peak.
// Written without branches, so that the compiler vectorises the loops.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace wexlo {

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

}  // namespace wexlo
