#pragma once
// The conversions between stored samples and single-precision values.
// The per-sample and the block operations both use these, so they give the same bits.
// Integer scale factors are 2^(n-1) - 1 (127, 32767, 8388607, 2147483647);
// arithmetic is in double precision; writing limits to -1..+1 and truncates.
// Float samples are the values themselves.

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

// s / 8388607 in double rounded to single: as for 16 bits, both operands are
// exact singles, so the single-precision quotient is the same value.
inline float Int24ToValue(std::int32_t sample) { return static_cast<float>(sample) / 8388607.0f; }

// 32-bit samples do not fit a single exactly: the quotient is taken in double.
inline float Int32ToValue(std::int32_t sample) {
    return static_cast<float>(static_cast<double>(sample) / 2147483647.0);
}

// x * 8388607 truncated toward zero: -8388607..8388607.
inline std::int32_t ValueToInt24(float value) {
    return static_cast<std::int32_t>(static_cast<double>(Limited(value)) * 8388607.0);
}

// x * 2147483647 truncated toward zero: -2147483647..2147483647.
inline std::int32_t ValueToInt32(float value) {
    return static_cast<std::int32_t>(static_cast<double>(Limited(value)) * 2147483647.0);
}

// Float samples are not limited: a float file holds values beyond full scale.
// Only NaN and the infinities, which no other program expects, become silence.
inline float FiniteOrZero(float value) { return value - value == 0.0f ? value : 0.0f; }

inline std::int32_t LoadInt24(const unsigned char* bytes) {
    const auto bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                      static_cast<std::uint32_t>(bytes[2]) << 16;
    // Sign-extend from bit 23.
    return static_cast<std::int32_t>(bits ^ 0x800000u) - 0x800000;
}

inline void StoreInt24(unsigned char* bytes, std::int32_t sample) {
    const auto bits = static_cast<std::uint32_t>(sample);
    bytes[0] = static_cast<unsigned char>(bits);
    bytes[1] = static_cast<unsigned char>(bits >> 8);
    bytes[2] = static_cast<unsigned char>(bits >> 16);
}

inline std::uint32_t LoadU32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void StoreU32(unsigned char* bytes, std::uint32_t bits) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline std::int32_t LoadInt32(const unsigned char* bytes) { return static_cast<std::int32_t>(LoadU32(bytes)); }

inline void StoreInt32(unsigned char* bytes, std::int32_t sample) {
    StoreU32(bytes, static_cast<std::uint32_t>(sample));
}

inline float LoadFloat(const unsigned char* bytes) { return std::bit_cast<float>(LoadU32(bytes)); }

inline void StoreFloat(unsigned char* bytes, float value) { StoreU32(bytes, std::bit_cast<std::uint32_t>(value)); }

// 64-bit floats are rounded to single precision on reading and written as the
// single value widened.
inline float LoadDouble(const unsigned char* bytes) {
    const std::uint64_t bits = LoadU32(bytes) | static_cast<std::uint64_t>(LoadU32(bytes + 4)) << 32;
    return static_cast<float>(std::bit_cast<double>(bits));
}

inline void StoreDouble(unsigned char* bytes, float value) {
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(value));
    StoreU32(bytes, static_cast<std::uint32_t>(bits));
    StoreU32(bytes + 4, static_cast<std::uint32_t>(bits >> 32));
}

// G.711: an A-law or mu-law byte expanded to the 16-bit linear sample it
// stands for, which then reads as any 16-bit sample does.
inline std::int16_t ALawToWord(std::uint8_t code) {
    code ^= 0x55;
    int magnitude = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        magnitude += 8;
    } else {
        magnitude = (magnitude + 0x108) << (segment - 1);
    }
    return static_cast<std::int16_t>((code & 0x80) != 0 ? magnitude : -magnitude);
}

inline std::int16_t MuLawToWord(std::uint8_t code) {
    code = static_cast<std::uint8_t>(~code);
    const int magnitude = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
    return static_cast<std::int16_t>((code & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

}  // namespace wexlo::sample_convert
