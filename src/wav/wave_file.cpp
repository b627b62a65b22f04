// The input side of WaveFile: opening, the format, the counts.

#include "wav/wave_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "wav/byte_source.h"
#include "wav/chunk_walker.h"

namespace wexlo {

namespace {

constexpr std::size_t kFormatSize = 16;
constexpr std::size_t kExtensibleFormatSize = 40;

// The part of every WAVE sub-format GUID after its first two bytes.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Get16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::uint32_t Get32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A GUID as it is usually printed: the first three fields little-endian.
std::string GuidText(const unsigned char* g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

std::uint32_t Saturated32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

WaveFile::WaveFile() = default;

WaveFile::~WaveFile() { Close(); }

bool WaveFile::OpenInput(const std::string& path) {
    Close();
    try {
        reader_ = std::make_unique<ChunkWalker>(path);
    } catch (const std::bad_alloc&) {
        reader_.reset();
    }
    return OpenWalker();
}

bool WaveFile::OpenInput(std::unique_ptr<ByteSource> source) {
    Close();
    try {
        reader_ = std::make_unique<ChunkWalker>(std::move(source));
    } catch (const std::bad_alloc&) {
        reader_.reset();
    }
    return OpenWalker();
}

bool WaveFile::FailOpen(const char* text) {
    lastError_ = text;
    reader_.reset();
    return false;
}

bool WaveFile::FailOpen(std::string text) {
    errorText_ = std::move(text);
    return FailOpen(errorText_.c_str());
}

// Reads the format and finds the samples. Every length taken from the file is
// checked against the file's size before it is used, so truncated recordings,
// streaming placeholders (0xFFFFFFFF) and garbage cannot make it over-read or over-allocate.
bool WaveFile::OpenWalker() {
    if (!reader_ || !reader_->HasSource()) return FailOpen("Couldn't open file");
    ChunkWalker& walker = *reader_;
    if (std::memcmp(walker.TopFormType(), "WAVE", 4) != 0 || !walker.Descend("fmt "))
        return FailOpen("Couldn't find RIFF, WAVE, or fmt");
    if (!ReadFormat(walker)) return false;

    if (!walker.Descend("data")) return FailOpen("Couldn't find data chunk");
    // Count only the bytes that are really there.
    const std::int64_t present = walker.Source().Size() - walker.TopDataStart();
    dataLength_ =
        std::min<std::uint64_t>(walker.TopLength(), static_cast<std::uint64_t>(std::max<std::int64_t>(present, 0)));
    // A streaming writer's placeholder promises nothing.
    statedDataLength_ = walker.TopLength() == kUnknownLength ? dataLength_ : walker.TopLength();

    // Refused only now, so that the format fields are taken either way.
    std::string reason;
    kind_ = KindOf(format_, &reason);
    if (kind_ == SampleKind::None) return FailOpen(std::move(reason));
    return true;
}

// The first 16 bytes are the classic fields; an extensible header adds valid
// bits, channel mask and sub-format in the next 24. The rest of a longer chunk
// is skipped by Ascend. The whole chunk must still be inside the file.
bool WaveFile::ReadFormat(ChunkWalker& walker) {
    const std::int64_t bytesLeft = walker.Source().Size() - walker.TopDataStart();
    const std::uint64_t length = walker.TopLength();
    std::array<unsigned char, kExtensibleFormatSize> raw{};
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, raw.size()));
    if (length < kFormatSize || length > static_cast<std::uint64_t>(std::max<std::int64_t>(bytesLeft, 0)) ||
        walker.Source().Read(raw.data(), wanted) != wanted)
        return FailOpen("Error reading format chunk");
    walker.Ascend();

    format_ = WaveFormat{};
    format_.formatTag = Get16(&raw[0]);
    format_.channels = Get16(&raw[2]);
    format_.sampleRate = Get32(&raw[4]);
    format_.bytesPerSecond = Get32(&raw[8]);
    format_.blockAlign = Get16(&raw[12]);
    format_.bitsPerSample = Get16(&raw[14]);
    if (format_.formatTag != kTagExtensible) return true;

    // An extensible header cut short has no sub-format, so nothing says what its samples are.
    if (wanted < kExtensibleFormatSize || Get16(&raw[16]) < 22) return FailOpen("Error reading format chunk");
    format_.validBits = Get16(&raw[18]);
    format_.channelMask = Get32(&raw[20]);
    format_.subFormat = Get16(&raw[24]);
    if (std::memcmp(&raw[26], kGuidTail, sizeof kGuidTail) != 0)
        return FailOpen("Unsupported WAV encoding: sub-format " + GuidText(&raw[24]) + " (format 0xFFFE)");
    return true;
}

void WaveFile::TakeFormatFrom(const WaveFile& other) {
    format_ = OutputFormatOf(other.format_);
    SetKind();
}

void WaveFile::SetFormat(const WaveFormat& format) {
    format_ = OutputFormatOf(format);
    format_.channelMask = format.channelMask;
    SetKind();
    headerDirty_ = true;
}

void WaveFile::SetChannelMask(std::uint32_t mask) {
    format_.channelMask = mask;
    headerDirty_ = true;
}

void WaveFile::SetKind() { kind_ = KindOf(format_); }

// Keeps the header self-consistent: a mono file made from a stereo one must say
// one sample per frame and the matching byte rate, or other programs misread it.
void WaveFile::SetChannelCount(std::uint16_t count) {
    format_.channels = count;
    const std::uint32_t bytesPerSample = (format_.bitsPerSample + 7u) / 8u;
    format_.blockAlign = static_cast<std::uint16_t>(count * bytesPerSample);
    format_.bytesPerSecond = format_.sampleRate * format_.blockAlign;
    SetKind();
    headerDirty_ = true;
}

std::uint64_t WaveFile::FrameCount64() const { return format_.blockAlign == 0 ? 0 : dataLength_ / format_.blockAlign; }

// Whole samples: for plain 8- and 16-bit PCM the width alone decides, as it always did.
std::uint64_t WaveFile::SampleCount64() const {
    const std::size_t bytes = SampleBytes(kind_);
    return bytes == 0 ? 0 : dataLength_ / bytes;
}

std::uint32_t WaveFile::FrameCount() const { return Saturated32(FrameCount64()); }

std::uint32_t WaveFile::SampleCount() const { return Saturated32(SampleCount64()); }

std::uint32_t WaveFile::SampleRate() const { return format_.sampleRate; }

const char* WaveFile::LastError() const { return lastError_; }

}  // namespace wexlo
