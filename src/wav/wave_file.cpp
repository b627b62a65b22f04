// The container side of WaveFile: opening, creating, the 44-byte header, closing.

#include "wav/wave_file.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "wav/byte_source.h"
#include "wav/chunk_walker.h"

namespace wexlo {

namespace {

constexpr std::uint32_t kHeaderSize = 44;
constexpr std::uint32_t kFormatSize = 16;

std::uint16_t Get16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t Get32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

unsigned char* Put(unsigned char* out, const char* text) {
    std::memcpy(out, text, 4);
    return out + 4;
}

unsigned char* Put16(unsigned char* out, std::uint16_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    return out + 2;
}

unsigned char* Put32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
    return out + 4;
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

// Reads the format and finds the samples. Every length taken from the file is
// checked against the file's size before it is used, so truncated recordings,
// streaming placeholders (0xFFFFFFFF) and garbage cannot make it over-read or over-allocate.
bool WaveFile::OpenWalker() {
    if (!reader_ || !reader_->HasSource()) return FailOpen("Couldn't open file");
    ChunkWalker& walker = *reader_;
    if (std::memcmp(walker.TopFormType(), "WAVE", 4) != 0 || !walker.Descend("fmt "))
        return FailOpen("Couldn't find RIFF, WAVE, or fmt");

    // Only the first 16 bytes are used; the rest of a longer format (18 bytes,
    // or 40 for the extensible form) is skipped by Ascend. The whole chunk must
    // still be inside the file.
    const std::int64_t bytesLeft = walker.Source().Size() - walker.TopDataStart();
    std::array<unsigned char, kFormatSize> format{};
    if (walker.TopLength() < kFormatSize || walker.TopLength() > bytesLeft ||
        walker.Source().Read(format.data(), format.size()) != format.size())
        return FailOpen("Error reading format chunk");
    walker.Ascend();

    formatTag_ = Get16(&format[0]);
    channels_ = Get16(&format[2]);
    sampleRate_ = Get32(&format[4]);
    bytesPerSecond_ = Get32(&format[8]);
    blockAlign_ = Get16(&format[12]);
    bitsPerSample_ = Get16(&format[14]);

    if (!walker.Descend("data")) return FailOpen("Couldn't find data chunk");
    // Count only the bytes that are really there.
    const std::int64_t present = walker.Source().Size() - walker.TopDataStart();
    dataLength_ = static_cast<std::uint32_t>(std::min<std::int64_t>(walker.TopLength(), std::max<std::int64_t>(present, 0)));
    return true;
}

bool WaveFile::CreateOutput(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) {
        lastError_ = "Couldn't open output file";
        return false;
    }
    writer_ = file;
    writerBuffer_.reset(new (std::nothrow) char[kStreamBufferSize]);
    if (writerBuffer_) std::setvbuf(writer_, writerBuffer_.get(), _IOFBF, kStreamBufferSize);
    dataLength_ = 0;
    if (!WriteHeader(writer_)) return false;
    // The first header goes to disk now, so that a run that stops before Close
    // still leaves a valid (empty) file rather than whatever stdio had flushed.
    if (std::fflush(writer_) != 0) {
        lastError_ = "Error writing header";
        headerDirty_ = true;
        return false;
    }
    return true;
}

bool WaveFile::WriteHeader(std::FILE* file) {
    if (file == nullptr || fseeko(file, 0, SEEK_SET) != 0) return false;
    std::array<unsigned char, kHeaderSize> header{};
    unsigned char* out = header.data();
    out = Put(out, "RIFF");
    out = Put32(out, dataLength_ + 36);
    out = Put(out, "WAVE");
    out = Put(out, "fmt ");
    out = Put32(out, kFormatSize);
    out = Put16(out, formatTag_);
    out = Put16(out, channels_);
    out = Put32(out, sampleRate_);
    out = Put32(out, bytesPerSecond_);
    out = Put16(out, blockAlign_);
    out = Put16(out, bitsPerSample_);
    out = Put(out, "data");
    Put32(out, dataLength_);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        lastError_ = "Error writing header";
        return false;
    }
    if (file == writer_) headerDirty_ = false;
    return true;
}

bool WaveFile::Close() {
    if (reader_) {
        reader_.reset();
        return true;
    }
    if (writer_ == nullptr) return true;
    // With a large stream buffer, samples and header reach the disk only when
    // flushed; a failing flush means they were lost, which must not pass as success.
    bool ok = std::fflush(writer_) == 0;
    if (!ok) lastError_ = "Couldn't write samples";
    if (headerDirty_) {
        const off_t position = ftello(writer_);
        if (!WriteHeader(writer_) || std::fflush(writer_) != 0) {
            lastError_ = "Error writing header";
            ok = false;
        }
        if (position >= 0) fseeko(writer_, position, SEEK_SET);
    }
    if (std::fclose(writer_) != 0 && ok) {
        lastError_ = "Couldn't write samples";
        ok = false;
    }
    writer_ = nullptr;
    writerBuffer_.reset();
    return ok;
}

void WaveFile::TakeFormatFrom(const WaveFile& other) {
    formatTag_ = other.formatTag_;
    channels_ = other.channels_;
    sampleRate_ = other.sampleRate_;
    bytesPerSecond_ = other.bytesPerSecond_;
    blockAlign_ = other.blockAlign_;
    bitsPerSample_ = other.bitsPerSample_;
}

// Keeps the header self-consistent: a mono file made from a stereo one must say
// one sample per frame and the matching byte rate, or other programs misread it.
void WaveFile::SetChannelCount(std::uint16_t count) {
    channels_ = count;
    const std::uint32_t bytesPerSample = (bitsPerSample_ + 7u) / 8u;
    blockAlign_ = static_cast<std::uint16_t>(count * bytesPerSample);
    bytesPerSecond_ = sampleRate_ * blockAlign_;
    headerDirty_ = true;
}

std::uint32_t WaveFile::FrameCount() const { return blockAlign_ == 0 ? 0 : dataLength_ / blockAlign_; }

std::uint32_t WaveFile::SampleRate() const { return sampleRate_; }

std::uint32_t WaveFile::SampleCount() const {
    if (bitsPerSample_ != 8 && bitsPerSample_ != 16) return 0;
    return dataLength_ / (bitsPerSample_ / 8u);
}

const char* WaveFile::LastError() const { return lastError_; }

}  // namespace wexlo
