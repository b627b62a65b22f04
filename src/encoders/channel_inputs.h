#pragma once
// The six channel files of one encoding, checked together and read side by side in blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "encoders/ac3_job.h"
#include "wav/wave_file.h"

namespace wexlo {

class ChannelInputs {
public:
    // Opens the files (encoder order) and checks that they can form one AC3 stream:
    // readable WAV of any sample format the WAV layer reads, mono, an AC3 sample
    // rate, the same rate in all (widths may differ).
    bool Open(const std::array<std::string, kAc3Channels>& paths, std::string& error);

    std::uint32_t SampleRate() const { return sampleRate_; }
    // Samples per channel of the longest file; shorter files are padded with silence to it.
    std::uint64_t Length() const { return length_; }

    // Reads the next count samples of channel c into planes[c]; past the end of a file, silence.
    bool ReadBlock(float* const* planes, std::size_t count, std::string& error);

private:
    bool OpenOne(std::size_t channel, const std::string& path, std::string& error);

    std::array<WaveFile, kAc3Channels> files_;
    std::array<std::string, kAc3Channels> paths_;
    std::array<std::uint64_t, kAc3Channels> remaining_{};
    std::uint32_t sampleRate_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace wexlo
