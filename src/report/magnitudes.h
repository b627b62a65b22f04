#pragma once
// The largest magnitude of a block of samples, compared as the bits of the
// floats with the sign cleared: for numbers that is the numbers' own order,
// and integer compares vectorise where a float max, bound to NaN's rules,
// does not. A NaN counts as silence, as std::max(peak, NaN) keeps the peak.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace wexlo {

inline constexpr std::uint32_t kInfinityBits = 0x7f800000u;
inline constexpr std::uint32_t kFullScaleBits = 0x3f800000u;  // 1.0f

inline std::uint32_t magnitudeBits(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
    return bits > kInfinityBits ? 0u : bits;
}

inline float largestMagnitude(const float* values, std::size_t count) {
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, magnitudeBits(values[i]));
    return std::bit_cast<float>(largest);
}

}  // namespace wexlo
