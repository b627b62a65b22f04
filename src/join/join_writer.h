#pragma once
// Where the joined frames go: a WAV or a FLAC file at a path (the staging
// name of the output). Each writer reports its failure as a text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "join/join_channels.h"

namespace wexlo {

struct JoinFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t bits = 16;  // per sample as stored
    bool isFloat = false;
    std::uint32_t channelMask = 0;
    std::uint64_t frames = 0;  // expected, for the FLAC stream's header
};

class JoinWriter {
public:
    virtual ~JoinWriter() = default;
    virtual bool create(const std::string& path, const JoinFormat& format) = 0;
    // Frames i < count of the six planes, in the order FL FR FC LFE SL SR.
    virtual bool write(const std::array<std::vector<float>, 6>& planes, std::size_t count) = 0;
    // Completes the file; false when any of it did not reach the disk.
    virtual bool finish() = 0;
    virtual const std::string& error() const = 0;
};

std::unique_ptr<JoinWriter> makeWavJoinWriter();
std::unique_ptr<JoinWriter> makeFlacJoinWriter();

}  // namespace wexlo
