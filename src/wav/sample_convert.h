#pragma once
// The conversions between stored PCM samples and single-precision values.
// The per-sample and the block operations both use these, so they give the same bits.
// Scale factors are 127 and 32767; arithmetic is in double precision; writing truncates.

#include <cstdint>

namespace wexlo::sample_convert {

inline float ByteToValue(std::uint8_t sample) {
    return static_cast<float>(static_cast<double>(sample) / 127.0 - 1.0);
}

inline float WordToValue(std::int16_t sample) {
    return static_cast<float>(static_cast<double>(sample) / 32767.0);
}

// Limits to -1..+1 so that nothing wraps round; NaN becomes silence.
// Written as selects, not calls, so loops over it vectorise.
inline double Limited(float value) {
    double x = static_cast<double>(value);
    x = x > 1.0 ? 1.0 : x;
    x = x < -1.0 ? -1.0 : x;
    return x == x ? x : 0.0;
}

// Truncates toward zero: (x + 1) * 127 in 0..254.
inline std::uint8_t ValueToByte(float value) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>((Limited(value) + 1.0) * 127.0));
}

// Truncates toward zero: x * 32767 in -32767..32767.
inline std::int16_t ValueToWord(float value) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(Limited(value) * 32767.0));
}

}  // namespace wexlo::sample_convert
