#pragma once
// The six channel files opened for a join: checked to be mono files of one
// sample rate, and read as planes of one block at a time.
//
// The join copies samples; it does not compute them. Integer samples are read
// raw and brought to the output's width by a shift, so that a set of one width
// comes out byte for byte and a narrower file is widened exactly. Float samples
// are read raw too. Where the output holds another kind than a file, one rule
// crosses over: an integer s of n bits is the float s / 2^(n-1), and a float x
// is the integer x * 2^(bits-1) rounded to nearest (ties to even) and clipped
// to the output's range, NaN as 0. The two are each other's inverse, so a
// 24-bit value that went through a float file comes back unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wav/wave_file.h"

namespace wexlo {

// What the output stores: integers of `bits` (8, 16, 24, 32) or floats of `bits` (32, 64).
struct JoinSamples {
    bool isFloat = false;
    std::uint16_t bits = 16;
};

// One block of the six channels in the output's kind: `ints` for integer
// outputs (values at the output's width), `reals` for float outputs.
struct JoinBlock {
    std::array<std::vector<std::int32_t>, 6> ints;
    std::array<std::vector<double>, 6> reals;
};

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

    // Reads the next `count` frames into the block, converted to `to`; past
    // the end of a shorter file a channel holds silence.
    bool read(JoinBlock& block, std::size_t count, const JoinSamples& to);

private:
    bool fail(std::string text);

    std::array<std::unique_ptr<WaveFile>, 6> files_;
    std::array<std::uint64_t, 6> left_{};
    std::array<std::string, 6> paths_;
    std::vector<unsigned char> raw_;
    std::vector<std::int32_t> ints_;  // one file's integers on the way to a float output
    std::vector<double> reals_;       // one file's floats on the way to an integer output
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    bool lengthsDiffer_ = false;
    bool anyFloat_ = false;
    std::uint16_t widestBits_ = 0;
    std::string error_;
};

// One stored sample as the output's kind; exposed for the tests of the rule.
std::int32_t floatToJoinInt(double value, std::uint16_t bits);

}  // namespace wexlo
