#pragma once
// The conversions between stored PCM samples and single-precision values.
// The per-sample and the block operations both use these, so they give the same bits.
// Scale factors are 127 and 32767; arithmetic is in double precision; writing truncates.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wexlo::sample_convert {

// Reading is b / 127 - 1 and s / 32767. Multiplying by the reciprocal gives the
// same single-precision value for every one of the 256 possible bytes (checked
// by the tests), and vectorises far better than a division.
inline constexpr double kByteScale = 1.0 / 127.0;

inline float ByteToValue(std::uint8_t sample) {
    return static_cast<float>(static_cast<double>(sample) * kByteScale - 1.0);
}

// s / 32767 in double precision rounded to single is the single-precision
// quotient itself: both operands are exact singles, and a quotient rounded to
// double and then to single equals the one rounded once, since 53 >= 2 * 24 + 2.
// So the division runs in single precision, twice the values per register and
// no conversions (the tests compare all 65536 samples with the double formula).
inline float WordToValue(std::int16_t sample) { return static_cast<float>(sample) / 32767.0f; }

// Limits to -1..+1 so that nothing wraps round; NaN becomes silence. The bounds
// are exact in single precision, so limiting before widening changes no result.
// Written as selects, not calls, so loops over it vectorise.
inline float Limited(float value) {
    value = value > 1.0f ? 1.0f : value;
    value = value < -1.0f ? -1.0f : value;
    return value == value ? value : 0.0f;
}

// (x + 1) * 127 truncated toward zero: 0..254.
inline std::uint8_t ValueToByte(float value) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>((static_cast<double>(Limited(value)) + 1.0) * 127.0));
}

// x * 32767 truncated toward zero: -32767..32767.
inline std::int16_t ValueToWord(float value) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<double>(Limited(value)) * 32767.0));
}

// Stored words are little-endian.
inline std::int16_t LoadWord(const unsigned char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::int16_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    }
}

inline void StoreWord(unsigned char* bytes, std::int16_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &word, sizeof word);
    } else {
        const auto bits = static_cast<std::uint16_t>(word);
        bytes[0] = static_cast<unsigned char>(bits);
        bytes[1] = static_cast<unsigned char>(bits >> 8);
    }
}

}  // namespace wexlo::sample_convert
