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
#include "join/join_inputs.h"

namespace wexlo {

struct JoinFormat {
    std::uint32_t sampleRate = 0;
    JoinSamples samples;  // as stored
    std::uint32_t channelMask = 0;
    std::uint64_t frames = 0;  // expected, for the FLAC stream's header
};

class JoinWriter {
public:
    virtual ~JoinWriter() = default;
    virtual bool create(const std::string& path, const JoinFormat& format) = 0;
    // Frames i < count of the six planes, in the order FL FR FC LFE SL SR.
    virtual bool write(const JoinBlock& block, std::size_t count) = 0;
    // Completes the file, with the mark that tells a later join the file is
    // its own; false when any of it did not reach the disk.
    virtual bool finish() = 0;
    virtual const std::string& error() const = 0;
};

std::unique_ptr<JoinWriter> makeWavJoinWriter();
std::unique_ptr<JoinWriter> makeFlacJoinWriter();

}  // namespace wexlo
