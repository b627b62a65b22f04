#pragma once
// One RIFF/WAVE file: closed, open as an input, or open as an output.
// Failures give false and record a text in LastError(); no exception leaves.
//
// Samples are integer PCM of 8, 16, 24 or 32 bits, float of 32 or 64 bits,
// or (inputs only) A-law and mu-law, in plain, extensible and RF64 headers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "wav/wave_format.h"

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
    // An input whose samples cannot be read (ADPCM, MPEG, unknown encodings)
    // is refused here, with a text that names its encoding.
    bool OpenInput(const std::string& path);
    // The same for bytes that do not come from a named file (built in memory by
    // tests, or fed by the fuzzer). A null source fails with "Couldn't open file".
    bool OpenInput(std::unique_ptr<ByteSource> source);
    bool CreateOutput(const std::string& path);
    // Writes the header for the current format and data length at offset 0.
    // On this object's own output, a header that has grown (the classic 44
    // bytes becoming RF64 past 4 GiB) first moves the samples behind it.
    bool WriteHeader(std::FILE* file);
    bool Close();
    // Takes the format an output of this input writes (see OutputFormatOf):
    // plain 8- and 16-bit PCM field for field; no channel mask.
    void TakeFormatFrom(const WaveFile& other);
    // Sets channels, and blockAlign and bytesPerSecond to match, so the header stays valid.
    void SetChannelCount(std::uint16_t count);
    // A format of one's own (WaveFormat::Pcm, WaveFormat::Float), for outputs
    // that copy no input: an interleaved multi-channel file, for instance.
    void SetFormat(const WaveFormat& format);
    // The speakers of the channels, written where the header has a mask
    // (extensible headers); 0, the default, assigns none.
    void SetChannelMask(std::uint32_t mask);

    // Frames and samples in the data chunk. The 32-bit forms are for callers
    // that count in 32 bits; past what those hold they give 0xFFFFFFFF.
    std::uint64_t FrameCount64() const;
    std::uint64_t SampleCount64() const;
    std::uint32_t FrameCount() const;
    std::uint32_t SampleCount() const;
    std::uint32_t SampleRate() const;
    // The text of the last failure, or nullptr.
    const char* LastError() const;

    // Samples, one at a time, as single-precision values.
    bool ReadValue(float& value);
    bool WriteValue(float value);
    // Raw samples of plain PCM; any other kind of sample is "Sample size mismatch".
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
    // Frames of an interleaved multi-channel output from one buffer per
    // channel: planes[c][i] is channel c of frame i, for channels() planes.
    bool WriteFrames(const float* const* planes, std::size_t frames);

    // Format fields.
    const WaveFormat& format() const { return format_; }
    std::uint16_t formatTag() const { return format_.formatTag; }
    std::uint16_t channels() const { return format_.channels; }
    std::uint32_t bytesPerSecond() const { return format_.bytesPerSecond; }
    std::uint16_t blockAlign() const { return format_.blockAlign; }
    std::uint16_t bitsPerSample() const { return format_.bitsPerSample; }
    std::uint32_t channelMask() const { return format_.channelMask; }
    SampleKind sampleKind() const { return kind_; }
    std::uint64_t dataLength() const { return dataLength_; }
    // An input's data length as its header states it; more than dataLength()
    // when the file ends before its samples do (a recording cut off by a full
    // disk or a broken copy). A length the header leaves open counts as met.
    std::uint64_t statedDataLength() const { return statedDataLength_; }
    bool headerDirty() const { return headerDirty_; }
    bool isInput() const { return reader_ != nullptr; }
    bool isOutput() const { return writer_ != nullptr; }

private:
    bool OpenWalker();
    bool FailOpen(const char* text);
    bool FailOpen(std::string text);
    bool ReadFormat(ChunkWalker& walker);
    void SetKind();
    std::size_t ReadRaw(void* destination, std::size_t count);
    bool CheckKind(SampleKind kind);
    bool Unsupported();
    unsigned char* BlockBuffer(std::size_t bytes);
    bool RewriteHeader();
    bool MoveSamples(std::size_t newStart);
    bool WritePadByte();

    std::unique_ptr<ChunkWalker> reader_;
    std::FILE* writer_ = nullptr;
    WaveFormat format_;
    SampleKind kind_ = SampleKind::None;
    std::uint64_t dataLength_ = 0;
    std::uint64_t statedDataLength_ = 0;
    std::size_t headerSize_ = 0;  // of the header on disk in front of an output's samples
    const char* lastError_ = nullptr;
    std::string errorText_;  // holds the text of a failure that names something
    bool headerDirty_ = true;
    std::unique_ptr<char[]> writerBuffer_;  // stdio buffer of writer_; freed after fclose
    std::vector<unsigned char> block_;      // raw bytes of the block path; grows, never shrinks
};

}  // namespace wexlo
