#include "wav/wave_format.h"

#include <cstdio>

namespace wexlo {

namespace {

struct EncodingName {
    std::uint16_t tag;
    const char* name;
};

// Encodings seen in WAVE files in the wild, so that a refusal names what the file holds.
constexpr EncodingName kEncodingNames[] = {
    {0x0000, "unknown"},      {0x0001, "PCM"},          {0x0002, "ADPCM"},       {0x0003, "IEEE float"},
    {0x0006, "A-law"},        {0x0007, "mu-law"},       {0x0010, "OKI ADPCM"},   {0x0011, "IMA ADPCM"},
    {0x0014, "G.723 ADPCM"},  {0x0020, "Yamaha ADPCM"}, {0x0022, "TrueSpeech"},  {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},  {0x0042, "G.723.1"},      {0x0045, "G.726 ADPCM"}, {0x0050, "MPEG"},
    {0x0055, "MPEG Layer 3"}, {0x0064, "G.726 ADPCM"},  {0x0065, "G.722 ADPCM"}, {0x0092, "AC-3 over S/PDIF"},
    {0x00FF, "AAC"},          {0x0160, "WMA"},          {0x0161, "WMA"},         {0x0162, "WMA Pro"},
    {0x0163, "WMA Lossless"}, {0x1600, "AAC"},          {0x1610, "HE-AAC"},      {0x2000, "AC-3"},
    {0x2001, "DTS"},          {0xF1AC, "FLAC"},
};

const char* NameOf(std::uint16_t tag) {
    for (const EncodingName& entry : kEncodingNames)
        if (entry.tag == tag) return entry.name;
    return "unknown";
}

std::string Hex(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// "IMA ADPCM (format 0x0011)", or with the width where the encoding is one we
// read but not at this width: "12-bit IEEE float (format 0x0003)".
std::string Describe(const WaveFormat& format, bool withWidth) {
    std::string text;
    if (withWidth) text = std::to_string(format.bitsPerSample) + "-bit ";
    text += NameOf(format.Encoding());
    text += " (format " + Hex(format.formatTag);
    if (format.formatTag == kTagExtensible) text += ", sub-format " + Hex(format.subFormat);
    return text + ")";
}

SampleKind Refuse(std::string* reason, const std::string& what) {
    if (reason != nullptr) *reason = "Unsupported WAV encoding: " + what;
    return SampleKind::None;
}

SampleKind IntegerKind(std::size_t bytes) {
    switch (bytes) {
        case 1: return SampleKind::U8;
        case 2: return SampleKind::S16;
        case 3: return SampleKind::S24;
        case 4: return SampleKind::S32;
        default: return SampleKind::None;
    }
}

// Integer PCM: in a plain header a width such as 12 or 20 bits sits in the
// whole bytes above it; in an extensible header the width is the container's.
SampleKind PcmKind(const WaveFormat& format) {
    const std::uint16_t bits = format.bitsPerSample;
    if (bits == 0 || bits > 32) return SampleKind::None;
    if (format.formatTag == kTagExtensible && bits % 8 != 0) return SampleKind::None;
    return IntegerKind((bits + 7u) / 8u);
}

SampleKind FloatKind(const WaveFormat& format) {
    if (format.bitsPerSample == 32) return SampleKind::F32;
    if (format.bitsPerSample == 64) return SampleKind::F64;
    return SampleKind::None;
}

SampleKind G711Kind(const WaveFormat& format, SampleKind kind) {
    return format.bitsPerSample == 8 ? kind : SampleKind::None;
}

}  // namespace

WaveFormat WaveFormat::Pcm(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, bool extensible) {
    WaveFormat format;
    format.formatTag = extensible || bits > 16 ? kTagExtensible : kTagPcm;
    format.subFormat = format.formatTag == kTagExtensible ? kTagPcm : 0;
    format.channels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = bits;
    format.validBits = format.formatTag == kTagExtensible ? bits : 0;
    format.blockAlign = static_cast<std::uint16_t>(channels * ((bits + 7u) / 8u));
    format.bytesPerSecond = rate * format.blockAlign;
    return format;
}

WaveFormat WaveFormat::Float(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, bool extensible) {
    WaveFormat format = Pcm(bits, channels, rate, true);
    format.subFormat = kTagFloat;
    if (!extensible) {
        format.formatTag = kTagFloat;
        format.subFormat = 0;
        format.validBits = 0;
    }
    return format;
}

std::size_t SampleBytes(SampleKind kind) {
    switch (kind) {
        case SampleKind::U8:
        case SampleKind::ALaw:
        case SampleKind::MuLaw: return 1;
        case SampleKind::S16: return 2;
        case SampleKind::S24: return 3;
        case SampleKind::S32:
        case SampleKind::F32: return 4;
        case SampleKind::F64: return 8;
        case SampleKind::None: break;
    }
    return 0;
}

SampleKind KindOf(const WaveFormat& format, std::string* reason) {
    SampleKind kind = SampleKind::None;
    switch (format.Encoding()) {
        case kTagPcm: kind = PcmKind(format); break;
        case kTagFloat: kind = FloatKind(format); break;
        case kTagALaw: kind = G711Kind(format, SampleKind::ALaw); break;
        case kTagMuLaw: kind = G711Kind(format, SampleKind::MuLaw); break;
        default: return Refuse(reason, Describe(format, false));
    }
    if (kind == SampleKind::None) return Refuse(reason, Describe(format, true));
    // The one layout every reader of the last decades has accepted, whatever
    // its block align: kept as it always was.
    if (format.formatTag == kTagPcm && (format.bitsPerSample == 8 || format.bitsPerSample == 16)) return kind;
    // Samples are read one after another; a block align with room for more
    // (or less) than one sample per channel would shift every frame after the first.
    if (format.channels == 0 || format.blockAlign != format.channels * SampleBytes(kind))
        return Refuse(reason, Describe(format, true) + " with " + std::to_string(format.channels) +
                                  " channels in blocks of " + std::to_string(format.blockAlign) + " bytes");
    return kind;
}

WaveFormat OutputFormatOf(const WaveFormat& format) {
    const SampleKind kind = KindOf(format);
    const bool extensible = format.formatTag == kTagExtensible;
    switch (kind) {
        case SampleKind::U8:
        case SampleKind::S16:
            // Plain 8- and 16-bit PCM are copied field for field, as they always were.
            if (!extensible && (format.bitsPerSample == 8 || format.bitsPerSample == 16)) return format;
            [[fallthrough]];
        case SampleKind::S24:
        case SampleKind::S32: {
            WaveFormat out = WaveFormat::Pcm(static_cast<std::uint16_t>(8 * SampleBytes(kind)), format.channels,
                                             format.sampleRate, extensible);
            return out;
        }
        case SampleKind::F32:
        case SampleKind::F64:
            return WaveFormat::Float(format.bitsPerSample, format.channels, format.sampleRate, extensible);
        case SampleKind::ALaw:
        case SampleKind::MuLaw: return WaveFormat::Pcm(16, format.channels, format.sampleRate, extensible);
        case SampleKind::None: break;
    }
    // Nothing readable: copied as it is (an output that was never given a format).
    WaveFormat out = format;
    out.channelMask = 0;
    return out;
}

}  // namespace wexlo
