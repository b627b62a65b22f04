#pragma once
// One RIFF/WAVE file: closed, open as an input, or open as an output.
// Failures give false and record a fixed text in LastError(); no exception leaves.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wexlo {

class ByteSource;
class ChunkWalker;

class WaveFile {
public:
    WaveFile();
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Container (header, chunks, open/create/close).
    bool OpenInput(const std::string& path);
    // The same for bytes that do not come from a named file (built in memory by
    // tests, or fed by the fuzzer). A null source fails with "Couldn't open file".
    bool OpenInput(std::unique_ptr<ByteSource> source);
    bool CreateOutput(const std::string& path);
    bool WriteHeader(std::FILE* file);
    bool Close();
    void TakeFormatFrom(const WaveFile& other);
    // Sets channels, and blockAlign and bytesPerSecond to match, so the header stays valid.
    void SetChannelCount(std::uint16_t count);
    std::uint32_t FrameCount() const;
    std::uint32_t SampleRate() const;
    // Whole samples in the data chunk (dataLength / bytes per sample); 0 for unsupported widths.
    std::uint32_t SampleCount() const;
    // The text of the last failure, or nullptr.
    const char* LastError() const;

    // Samples, one at a time, as single-precision values.
    bool ReadValue(float& value);
    bool WriteValue(float value);
    bool ReadByteSample(std::uint8_t& sample);
    bool ReadWordSample(std::int16_t& sample);
    bool WriteByteSample(std::uint8_t sample);
    bool WriteWordSample(std::int16_t sample);
    bool ReadBytes(void* destination, std::size_t count);
    bool WriteBytes(const void* source, std::size_t count);

    // Block path: the same bits and the same dataLength/headerDirty effects as
    // count calls of ReadValue/WriteValue, with one file read or write per call.
    // ReadValues stores 0.0 for every sample it could not read and then gives false.
    bool ReadValues(float* values, std::size_t count);
    bool WriteValues(const float* values, std::size_t count);

    // Format fields.
    std::uint16_t formatTag() const { return formatTag_; }
    std::uint16_t channels() const { return channels_; }
    std::uint32_t sampleRate() const { return sampleRate_; }
    std::uint32_t bytesPerSecond() const { return bytesPerSecond_; }
    std::uint16_t blockAlign() const { return blockAlign_; }
    std::uint16_t bitsPerSample() const { return bitsPerSample_; }
    std::uint32_t dataLength() const { return dataLength_; }
    bool headerDirty() const { return headerDirty_; }
    bool isInput() const { return reader_ != nullptr; }
    bool isOutput() const { return writer_ != nullptr; }

private:
    bool OpenWalker();
    bool FailOpen(const char* text);
    std::size_t ReadRaw(void* destination, std::size_t count);
    bool CheckWidth(std::uint16_t bits);
    unsigned char* BlockBuffer(std::size_t bytes);

    std::uint32_t sampleRate_ = 0;
    std::unique_ptr<ChunkWalker> reader_;
    std::FILE* writer_ = nullptr;
    std::uint16_t formatTag_ = 0;
    std::uint16_t channels_ = 0;
    std::uint32_t bytesPerSecond_ = 0;
    std::uint16_t blockAlign_ = 0;
    std::uint16_t bitsPerSample_ = 0;
    std::uint32_t dataLength_ = 0;
    const char* lastError_ = nullptr;
    bool headerDirty_ = true;
    std::unique_ptr<char[]> writerBuffer_;  // stdio buffer of writer_; freed after fclose
    std::vector<unsigned char> block_;      // raw bytes of the block path; grows, never shrinks
};

}  // namespace wexlo
