#pragma once
// The six channel files opened for a join: checked to be mono files of one
// sample rate, and read as planes of one block at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wav/wave_file.h"

namespace wexlo {

class JoinInputs {
public:
    // Opens and checks every file; false with a text in error() naming the file.
    bool open(const std::array<std::string, 6>& paths);

    std::uint32_t sampleRate() const { return rate_; }
    std::uint64_t frames() const { return frames_; }  // of the longest file
    bool lengthsDiffer() const { return lengthsDiffer_; }
    // The widest sample of the six: integer bits, or float bits when any is float.
    bool anyFloat() const { return anyFloat_; }
    std::uint16_t widestBits() const { return widestBits_; }
    const std::string& error() const { return error_; }

    // Reads the next `count` frames into planes[c][0..count); past the end of
    // a shorter file the plane holds silence.
    bool read(std::array<std::vector<float>, 6>& planes, std::size_t count);

private:
    bool fail(std::string text);

    std::array<std::unique_ptr<WaveFile>, 6> files_;
    std::array<std::uint64_t, 6> left_{};
    std::array<std::string, 6> paths_;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    bool lengthsDiffer_ = false;
    bool anyFloat_ = false;
    std::uint16_t widestBits_ = 0;
    std::string error_;
};

}  // namespace wexlo
