#pragma once
// What one AC3 encoding needs: six mono channel files, the file to write, the bit rate
// and the dialogue normalisation.

#include <array>
#include <cstddef>
#include <string>

#include "base/ac3_values.h"

namespace wexlo {

inline constexpr std::size_t kAc3Channels = 6;

// The encoder's channel order, the 5.1(side) layout: FL FR FC LFE SL SR.
enum Ac3Channel : std::size_t { kFL = 0, kFR, kFC, kLFE, kSL, kSR };
inline constexpr std::array<const char*, kAc3Channels> kAc3ChannelNames{"FL", "FR", "FC", "LFE", "SL", "SR"};

struct Ac3Job {
    std::array<std::string, kAc3Channels> channelFiles;  // in encoder order
    std::string outputFile;
    int bitRateKbps = kDefaultAc3BitRate;
    int dialNorm = kDefaultDialNorm;  // dB, kMinDialNorm to kMaxDialNorm
};

// True for the sample rates an AC3 stream can carry (Hz).
bool IsAc3SampleRate(unsigned rate);

}  // namespace wexlo
