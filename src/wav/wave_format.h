#pragma once
// The format of a WAVE file as its "fmt " chunk gives it, and what the samples
// stored under it are.

#include <cstddef>
#include <cstdint>
#include <string>

namespace wexlo {

inline constexpr std::uint16_t kTagPcm = 0x0001;
inline constexpr std::uint16_t kTagFloat = 0x0003;
inline constexpr std::uint16_t kTagALaw = 0x0006;
inline constexpr std::uint16_t kTagMuLaw = 0x0007;
inline constexpr std::uint16_t kTagExtensible = 0xFFFE;

// Speakers of the channel mask of an extensible header.
inline constexpr std::uint32_t kSpeakerFrontLeft = 0x1;
inline constexpr std::uint32_t kSpeakerFrontRight = 0x2;
inline constexpr std::uint32_t kSpeakerFrontCenter = 0x4;
inline constexpr std::uint32_t kSpeakerLowFrequency = 0x8;
inline constexpr std::uint32_t kSpeakerBackLeft = 0x10;
inline constexpr std::uint32_t kSpeakerBackRight = 0x20;
inline constexpr std::uint32_t kSpeakerSideLeft = 0x200;
inline constexpr std::uint32_t kSpeakerSideRight = 0x400;

struct WaveFormat {
    std::uint16_t formatTag = 0;  // as stored: 1 PCM, 3 float, 6 A-law, 7 mu-law, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;  // of the container in an extensible header
    // The extension of an extensible header; zero otherwise.
    std::uint16_t validBits = 0;
    std::uint32_t channelMask = 0;
    std::uint16_t subFormat = 0;  // the format tag the sub-format GUID carries

    // The encoding, looking through an extensible header.
    std::uint16_t Encoding() const { return formatTag == kTagExtensible ? subFormat : formatTag; }
    bool operator==(const WaveFormat&) const = default;

    // A format for writing: integer PCM of 8, 16, 24 or 32 bits, or float of 32 or
    // 64 bits, with consistent block align and byte rate. Integer widths above 16
    // bits are always extensible, as other programs expect.
    static WaveFormat Pcm(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, bool extensible = false);
    static WaveFormat Float(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, bool extensible = false);
};

// How one stored sample is read and written.
enum class SampleKind : std::uint8_t { None, U8, S16, S24, S32, F32, F64, ALaw, MuLaw };

// Bytes of one stored sample; 0 for None.
std::size_t SampleBytes(SampleKind kind);

// The kind of a format, or None when it cannot be read; reason then says why,
// naming the encoding ("Unsupported WAV encoding: IMA ADPCM (format 0x0011)").
// Plain 8- and 16-bit PCM are taken whatever their block align says, as they
// always were; every other format must have a block align that fits it.
SampleKind KindOf(const WaveFormat& format, std::string* reason = nullptr);

// What an output made from this format writes: A-law and mu-law become 16-bit
// PCM, a width that is not a whole number of bytes becomes its container, every
// integer width above 16 bits goes into an extensible header, valid bits are the
// container's, and there is no channel mask.
WaveFormat OutputFormatOf(const WaveFormat& format);

}  // namespace wexlo
