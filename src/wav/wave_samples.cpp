// The sample side of WaveFile: raw reads and writes, the value conversions, and
// the block path that converts a whole buffer with one file read or write.

#include <sys/types.h>

#include <algorithm>
#include <new>
#include <vector>

#include "wav/byte_source.h"
#include "wav/chunk_walker.h"
#include "wav/sample_blocks.h"
#include "wav/sample_convert.h"
#include "wav/wave_file.h"

namespace wexlo {

namespace {

constexpr const char* kUnsupportedWidth = "Floats can be written only as 8 or 16-bit samples";

}  // namespace

// Inputs read through their walker; an output reads back from its own file.
std::size_t WaveFile::ReadRaw(void* destination, std::size_t count) {
    if (reader_) return reader_->Source().Read(destination, count);
    if (writer_ != nullptr) {
        // stdio needs a positioning call between writing and reading the same stream.
        if (fseeko(writer_, 0, SEEK_CUR) != 0) return 0;
        return std::fread(destination, 1, count, writer_);
    }
    return 0;
}

bool WaveFile::ReadBytes(void* destination, std::size_t count) {
    if (ReadRaw(destination, count) != count) {
        lastError_ = "Couldn't read samples";
        return false;
    }
    return true;
}

namespace {

// One sample goes straight into the stream's buffer, without fwrite's general path.
std::size_t Put(const void* source, std::size_t count, std::FILE* file) {
    if (count > 2) return std::fwrite(source, 1, count, file);
    const auto* bytes = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i)
        if (putc_unlocked(bytes[i], file) == EOF) return i;
    return count;
}

}  // namespace

bool WaveFile::WriteBytes(const void* source, std::size_t count) {
    if (writer_ == nullptr || Put(source, count, writer_) != count) {
        lastError_ = "Couldn't write samples";
        return false;
    }
    dataLength_ += count;
    headerDirty_ = true;
    return true;
}

bool WaveFile::CheckKind(SampleKind kind) {
    if (kind_ == kind) return true;
    lastError_ = "Sample size mismatch";
    return false;
}

bool WaveFile::Unsupported() {
    lastError_ = kUnsupportedWidth;
    return false;
}

bool WaveFile::ReadByteSample(std::uint8_t& sample) { return CheckKind(SampleKind::U8) && ReadBytes(&sample, 1); }

bool WaveFile::ReadWordSample(std::int16_t& sample) {
    if (!CheckKind(SampleKind::S16)) return false;
    unsigned char bytes[2];
    if (!ReadBytes(bytes, 2)) return false;
    sample = sample_convert::LoadWord(bytes);
    return true;
}

bool WaveFile::WriteByteSample(std::uint8_t sample) { return CheckKind(SampleKind::U8) && WriteBytes(&sample, 1); }

bool WaveFile::WriteWordSample(std::int16_t sample) {
    if (!CheckKind(SampleKind::S16)) return false;
    unsigned char bytes[2];
    sample_convert::StoreWord(bytes, sample);
    return WriteBytes(bytes, 2);
}

bool WaveFile::ReadValue(float& value) {
    value = 0.0f;  // what a failed read leaves
    if (kind_ == SampleKind::U8) {
        std::uint8_t sample = 0;
        if (!ReadByteSample(sample)) return false;
        value = sample_convert::ByteToValue(sample);
        return true;
    }
    if (kind_ == SampleKind::S16) {
        std::int16_t sample = 0;
        if (!ReadWordSample(sample)) return false;
        value = sample_convert::WordToValue(sample);
        return true;
    }
    const std::size_t width = SampleBytes(kind_);
    if (width == 0) return Unsupported();
    unsigned char raw[8];
    if (!ReadBytes(raw, width)) return false;
    sample_blocks::ToValues(kind_, raw, &value, 1);
    return true;
}

bool WaveFile::WriteValue(float value) {
    if (kind_ == SampleKind::U8) return WriteByteSample(sample_convert::ValueToByte(value));
    if (kind_ == SampleKind::S16) return WriteWordSample(sample_convert::ValueToWord(value));
    const std::size_t width = SampleBytes(kind_);
    unsigned char raw[8];
    if (width == 0 || !sample_blocks::FromValues(kind_, &value, raw, 1)) return Unsupported();
    return WriteBytes(raw, width);
}

unsigned char* WaveFile::BlockBuffer(std::size_t bytes) {
    if (block_.size() < bytes) {
        try {
            block_.resize(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return block_.data();
}

bool WaveFile::ReadValues(float* values, std::size_t count) {
    if (count == 0) return true;
    const std::size_t width = SampleBytes(kind_);
    if (width == 0) {
        std::fill(values, values + count, 0.0f);
        return Unsupported();
    }
    unsigned char* raw = BlockBuffer(count * width);
    if (raw == nullptr) {
        std::fill(values, values + count, 0.0f);
        lastError_ = "Couldn't read samples";
        return false;
    }
    const std::size_t got = ReadRaw(raw, count * width);
    const std::size_t whole = got / width;
    sample_blocks::ToValues(kind_, raw, values, whole);
    if (whole == count) return true;
    // Like ReadValue: every sample that was not read whole is 0.0.
    std::fill(values + whole, values + count, 0.0f);
    lastError_ = "Couldn't read samples";
    return false;
}

bool WaveFile::WriteValues(const float* values, std::size_t count) {
    if (count == 0) return true;
    const std::size_t width = SampleBytes(kind_);
    if (width == 0 || kind_ == SampleKind::ALaw || kind_ == SampleKind::MuLaw) return Unsupported();
    unsigned char* raw = BlockBuffer(count * width);
    if (raw == nullptr || writer_ == nullptr) {
        lastError_ = "Couldn't write samples";
        return false;
    }
    sample_blocks::FromValues(kind_, values, raw, count);
    const std::size_t put = std::fwrite(raw, 1, count * width, writer_);
    // A short write counts as the per-sample calls would have: each sample that
    // reached the file whole adds its bytes, a torn last sample adds nothing.
    // The samples after it are not tried again; per-sample calls would each try
    // and, on a stream that has failed, each fail.
    const std::size_t whole = put / width;
    if (whole > 0) {
        dataLength_ += whole * width;
        headerDirty_ = true;
    }
    if (put == count * width) return true;
    lastError_ = "Couldn't write samples";
    return false;
}

// Interleaves a block of frames at a time into one buffer and writes it as
// WriteValues does: same bits, same lengths.
bool WaveFile::WriteFrames(const float* const* planes, std::size_t frames) {
    const std::size_t channels = format_.channels;
    if (channels == 0) return frames == 0 || Unsupported();
    constexpr std::size_t kFramesPerStep = 1024;
    std::vector<float> interleaved;
    try {
        interleaved.resize(std::min(frames, kFramesPerStep) * channels);
    } catch (const std::bad_alloc&) {
        lastError_ = "Couldn't write samples";
        return false;
    }
    for (std::size_t done = 0; done < frames;) {
        const std::size_t step = std::min(frames - done, kFramesPerStep);
        for (std::size_t i = 0; i < step; ++i)
            for (std::size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = planes[c][done + i];
        if (!WriteValues(interleaved.data(), step * channels)) return false;
        done += step;
    }
    return true;
}

}  // namespace wexlo
