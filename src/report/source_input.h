#pragma once
// The stereo source of a report as two channels, from one stereo file or from
// a left and a right mono file; after its end it reads as silence.

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/block_reader.h"
#include "report/upmix_report.h"

namespace wexlo {

class SourceInput {
public:
    // False with a reason in `error` ("source: ...") when the files cannot be
    // opened or are not a stereo file or a pair of mono files at one rate.
    bool open(const UpmixFiles& files, std::string& error);

    std::uint32_t sampleRate() const { return left_.sampleRate(); }
    std::uint64_t frames() const;

    bool read(float* left, float* right, std::size_t frames, std::string& error);
    std::uint64_t nonFinite() const { return left_.nonFinite() + right_.nonFinite(); }

private:
    bool stereo_ = false;
    BlockReader left_;  // the stereo file, or the left one
    BlockReader right_;
};

std::string rateText(std::uint32_t rate);

}  // namespace wexlo
