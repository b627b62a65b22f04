#pragma once
// One input file of the report read block by block through the WAV layer.
// After its last frame a file reads as silence, so files of different lengths
// stay in step. Samples that are not finite (NaN, infinity: a float file can
// hold them) read as silence too, and are counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wav/wave_file.h"

namespace wexlo {

class BlockReader {
public:
    // `label` names the file in error texts ("FL", "source").
    bool open(const std::string& path, const std::string& label, std::string& error);
    // Opens channel file `path` of the set, named `name` ("FL" ...) in error
    // texts: it must be given and mono.
    bool openChannel(const std::string& path, const std::string& name, std::string& error);

    std::uint16_t channels() const { return file_.channels(); }
    std::uint32_t sampleRate() const { return file_.SampleRate(); }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t nonFinite() const { return nonFinite_; }

    // Reads `frames` frames, interleaved, into `values` (frames * channels()).
    bool read(float* values, std::size_t frames, std::string& error);
    // A stereo file split into two buffers.
    bool readStereo(float* left, float* right, std::size_t frames, std::string& error);

private:
    WaveFile file_;
    std::string path_;
    std::string label_;
    std::uint64_t frames_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint64_t nonFinite_ = 0;
    std::vector<float> interleaved_;  // for readStereo
};

}  // namespace wexlo
