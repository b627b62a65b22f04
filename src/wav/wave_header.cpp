/*
 * Turns a format and a data length into the bytes of a WAVE header, keeping no state between
 * calls. Both public builders go through Build, which appends chunk after chunk to one vector by
 * way of Writer. The header size is worked out by LayoutSize before a byte is emitted, and the
 * RIFF length and the RF64 decision both rest on it. A chunk added to or resized in Build or
 * FormatChunk therefore needs the same change in LayoutSize or FormatBodySize.
 */
#include "wav/wave_header.h"

#include <cstring>

namespace wexlo {

namespace {

constexpr std::uint32_t kUnknown32 = 0xFFFFFFFF;

// The part of every WAVE sub-format GUID after its first two bytes.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

class Writer {
public:
    explicit Writer(std::vector<unsigned char>& out) : out_(out) {}
    // Takes exactly four characters, so a shorter id needs its trailing space, as in "fmt ".
    void Id(const char* id) { out_.insert(out_.end(), id, id + 4); }
    void U16(std::uint16_t value) { Le(value, 2); }
    void U32(std::uint32_t value) { Le(value, 4); }
    void U64(std::uint64_t value) { Le(value, 8); }
    void Zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    void Bytes(const unsigned char* bytes, std::size_t count) { out_.insert(out_.end(), bytes, bytes + count); }

private:
    void Le(std::uint64_t value, int bytes) {
        // Lowest byte first whatever the host's byte order: 0xFFFE goes out as FE FF.
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    std::vector<unsigned char>& out_;
};

bool IsFloat(const WaveFormat& format) { return format.Encoding() == kTagFloat; }

std::size_t FormatBodySize(const WaveFormat& format) {
    if (format.formatTag == kTagExtensible) return 40;
    if (HasClassicHeader(format)) return 16;
    return 18;  // WAVEFORMATEX with an empty extension, as non-PCM formats have
}

// Header size of the layout, without the question of RF64.
std::size_t LayoutSize(const WaveFormat& format) {
    if (HasClassicHeader(format)) return 44;
    return 12 + kDs64ChunkSize + 8 + FormatBodySize(format) + (IsFloat(format) ? 12 : 0) + 8;
}

// Frames, for "fact" and "ds64".
std::uint64_t FramesOf(const WaveFormat& format, std::uint64_t dataLength) {
    // A format never set has a block align of 0, which must not reach the division.
    return format.blockAlign == 0 ? 0 : dataLength / format.blockAlign;
}

std::uint32_t Fit32(std::uint64_t value) {
    return value > kLargest32BitLength ? kUnknown32 : static_cast<std::uint32_t>(value);
}

void FormatChunk(Writer& out, const WaveFormat& format) {
    const std::size_t size = FormatBodySize(format);
    out.Id("fmt ");
    out.U32(static_cast<std::uint32_t>(size));
    out.U16(format.formatTag);
    out.U16(format.channels);
    out.U32(format.sampleRate);
    out.U32(format.bytesPerSecond);
    out.U16(format.blockAlign);
    out.U16(format.bitsPerSample);
    if (size == 16) return;
    // Size of the extension after this field: 40 - 18 = 22 bytes for extensible, 0 for the 18-byte
    // body.
    out.U16(static_cast<std::uint16_t>(size - 18));
    if (size == 18) return;
    out.U16(format.validBits);
    out.U32(format.channelMask);
    out.U16(format.subFormat);
    out.Bytes(kGuidTail, sizeof kGuidTail);
}

std::vector<unsigned char> Build(const WaveFormat& format, std::uint64_t dataLength, bool streaming) {
    const bool rf64 = !streaming && NeedsRf64(format, dataLength);
    const bool classic = HasClassicHeader(format);
    // Only the classic layout grows, 44 + 36 = 80 bytes; LayoutSize already counts those 36 bytes
    // for the others.
    const std::size_t size = LayoutSize(format) + (rf64 && classic ? kDs64ChunkSize : 0);
    const std::uint64_t pad = PadsOddData(format, dataLength) ? dataLength % 2 : 0;
    // The RIFF length leaves out its own id and length field, hence the 8, but counts the pad
    // byte.
    const std::uint64_t riffLength = size - 8 + dataLength + pad;
    const std::uint64_t frames = FramesOf(format, dataLength);

    std::vector<unsigned char> header;
    header.reserve(size);
    Writer out(header);
    out.Id(rf64 ? "RF64" : "RIFF");
    // The classic layout keeps its arithmetic exactly: data length + 36, in 32 bits.
    out.U32(streaming ? kUnknown32 : rf64 ? kUnknown32 : static_cast<std::uint32_t>(riffLength));
    out.Id("WAVE");
    if (rf64) {
        out.Id("ds64");
        // Three 64-bit fields and the 32-bit table count, 3 * 8 + 4; the JUNK body below must keep
        // the same size.
        out.U32(28);
        out.U64(riffLength);
        out.U64(dataLength);
        out.U64(frames);
        out.U32(0);  // no table of other large chunks
    } else if (!classic) {
        out.Id("JUNK");
        out.U32(28);
        out.Zeros(28);
    }
    FormatChunk(out, format);
    if (IsFloat(format)) {
        out.Id("fact");
        out.U32(4);
        out.U32(streaming ? 0 : Fit32(frames));
    }
    out.Id("data");
    out.U32(streaming || rf64 ? kUnknown32 : static_cast<std::uint32_t>(dataLength));
    return header;
}

}  // namespace

bool HasClassicHeader(const WaveFormat& format) {
    return format.formatTag != kTagExtensible && format.formatTag != kTagFloat && format.bitsPerSample <= 16;
}

bool NeedsRf64(const WaveFormat& format, std::uint64_t dataLength) {
    // The pad rule is repeated here because PadsOddData calls this function, and asking it would
    // recurse.
    const std::uint64_t pad = HasClassicHeader(format) ? 0 : dataLength % 2;
    // For the classic header the last length that fits is 0xFFFFFFDA, since 36 more gives
    // 0xFFFFFFFE. Testing dataLength alone first keeps a huge value from wrapping in the sum.
    return dataLength > kLargest32BitLength || LayoutSize(format) - 8 + dataLength + pad > kLargest32BitLength;
}

bool PadsOddData(const WaveFormat& format, std::uint64_t dataLength) {
    return !HasClassicHeader(format) || NeedsRf64(format, dataLength);
}

std::vector<unsigned char> BuildHeader(const WaveFormat& format, std::uint64_t dataLength) {
    return Build(format, dataLength, false);
}

// Never RF64, so the size is that of the layout before any growth; WaveFile::RewriteHeader
// compares it with the header on disk before writing over it.
std::vector<unsigned char> BuildStreamingHeader(const WaveFormat& format) { return Build(format, 0, true); }

}  // namespace wexlo
