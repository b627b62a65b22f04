// The sample side of WaveFile: raw reads and writes, the value conversions, and
// the block path that converts a whole buffer with one file read or write.

#include <sys/types.h>

#include <algorithm>
#include <new>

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
    dataLength_ += static_cast<std::uint32_t>(count);
    headerDirty_ = true;
    return true;
}

bool WaveFile::CheckWidth(std::uint16_t bits) {
    if (bitsPerSample_ == bits) return true;
    lastError_ = "Sample size mismatch";
    return false;
}

bool WaveFile::ReadByteSample(std::uint8_t& sample) {
    return CheckWidth(8) && ReadBytes(&sample, 1);
}

bool WaveFile::ReadWordSample(std::int16_t& sample) {
    if (!CheckWidth(16)) return false;
    unsigned char bytes[2];
    if (!ReadBytes(bytes, 2)) return false;
    sample = sample_convert::LoadWord(bytes);
    return true;
}

bool WaveFile::WriteByteSample(std::uint8_t sample) {
    return CheckWidth(8) && WriteBytes(&sample, 1);
}

bool WaveFile::WriteWordSample(std::int16_t sample) {
    if (!CheckWidth(16)) return false;
    unsigned char bytes[2];
    sample_convert::StoreWord(bytes, sample);
    return WriteBytes(bytes, 2);
}

bool WaveFile::ReadValue(float& value) {
    value = 0.0f;  // what a failed read leaves
    if (bitsPerSample_ == 8) {
        std::uint8_t sample = 0;
        if (!ReadByteSample(sample)) return false;
        value = sample_convert::ByteToValue(sample);
        return true;
    }
    if (bitsPerSample_ == 16) {
        std::int16_t sample = 0;
        if (!ReadWordSample(sample)) return false;
        value = sample_convert::WordToValue(sample);
        return true;
    }
    lastError_ = kUnsupportedWidth;
    return false;
}

bool WaveFile::WriteValue(float value) {
    if (bitsPerSample_ == 8) return WriteByteSample(sample_convert::ValueToByte(value));
    if (bitsPerSample_ == 16) return WriteWordSample(sample_convert::ValueToWord(value));
    lastError_ = kUnsupportedWidth;
    return false;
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
    if (bitsPerSample_ != 8 && bitsPerSample_ != 16) {
        std::fill(values, values + count, 0.0f);
        lastError_ = kUnsupportedWidth;
        return false;
    }
    const std::size_t width = bitsPerSample_ / 8u;
    unsigned char* raw = BlockBuffer(count * width);
    if (raw == nullptr) {
        std::fill(values, values + count, 0.0f);
        lastError_ = "Couldn't read samples";
        return false;
    }
    const std::size_t got = ReadRaw(raw, count * width);
    const std::size_t whole = got / width;
    if (width == 1) {
        sample_blocks::BytesToValues(raw, values, whole);
    } else {
        sample_blocks::WordsToValues(raw, values, whole);
    }
    if (whole == count) return true;
    // Like ReadValue: every sample that was not read whole is 0.0.
    std::fill(values + whole, values + count, 0.0f);
    lastError_ = "Couldn't read samples";
    return false;
}

bool WaveFile::WriteValues(const float* values, std::size_t count) {
    if (count == 0) return true;
    if (bitsPerSample_ != 8 && bitsPerSample_ != 16) {
        lastError_ = kUnsupportedWidth;
        return false;
    }
    const std::size_t width = bitsPerSample_ / 8u;
    unsigned char* raw = BlockBuffer(count * width);
    if (raw == nullptr || writer_ == nullptr) {
        lastError_ = "Couldn't write samples";
        return false;
    }
    if (width == 1) {
        sample_blocks::ValuesToBytes(values, raw, count);
    } else {
        sample_blocks::ValuesToWords(values, raw, count);
    }
    const std::size_t put = std::fwrite(raw, 1, count * width, writer_);
    // A short write counts as the per-sample calls would have: each sample that
    // reached the file whole adds its bytes, a torn last sample adds nothing.
    // The samples after it are not tried again; per-sample calls would each try
    // and, on a stream that has failed, each fail.
    const std::size_t whole = put / width;
    if (whole > 0) {
        dataLength_ += static_cast<std::uint32_t>(whole * width);
        headerDirty_ = true;
    }
    if (put == count * width) return true;
    lastError_ = "Couldn't write samples";
    return false;
}

}  // namespace wexlo
