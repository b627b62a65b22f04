#pragma once
// One input file of the report read block by block through the WAV layer.
// After its last frame a file reads as silence, so files of different lengths
// stay in step.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wav/byte_source.h"
#include "wav/wave_file.h"

namespace wexlo {

class BlockReader {
public:
    // `label` names the file in error texts ("FL", "source").
    bool open(const std::string& path, const std::string& label, std::string& error);

    std::uint16_t channels() const { return file_.channels(); }
    std::uint32_t sampleRate() const { return file_.SampleRate(); }
    std::uint64_t frames() const { return frames_; }

    // Reads `frames` frames, interleaved, into `values` (frames * channels()).
    // Allocates nothing once the WAV layer's block buffer has grown.
    bool read(float* values, std::size_t frames, std::string& error);

    // Moves on `frames` frames without reading them, so that a pass can start
    // in the middle of the file; past the end, nothing more is read.
    bool skip(std::uint64_t frames, std::string& error);

    // A stereo file split into two buffers.
    bool readStereo(float* left, float* right, std::size_t frames, std::string& error);

    // Opens channel file `path` of the set, named `name` ("FL" ...) in error
    // texts: it must be given and mono.
    bool openChannel(const std::string& path, const std::string& name, std::string& error);

private:
    WaveFile file_;
    ByteSource* source_ = nullptr;  // the file as the WAV layer reads it
    std::string path_;
    std::string label_;
    std::uint64_t frames_ = 0;
    std::uint64_t remaining_ = 0;
    std::vector<float> interleaved_;  // sized once, for readStereo
};

}  // namespace wexlo
