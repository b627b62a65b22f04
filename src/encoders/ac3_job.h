#pragma once
// What one AC3 encoding needs: six mono channel files, the file to write, the bit rate.

#include <array>
#include <cstddef>
#include <string>

namespace wexlo {

inline constexpr std::size_t kAc3Channels = 6;

// The encoder's channel order, the 5.1(side) layout: FL FR FC LFE SL SR.
enum Ac3Channel : std::size_t { kFL = 0, kFR, kFC, kLFE, kSL, kSR };
inline constexpr std::array<const char*, kAc3Channels> kAc3ChannelNames{"FL", "FR", "FC", "LFE", "SL", "SR"};

inline constexpr int kDefaultAc3BitRate = 448;  // kb/s

struct Ac3Job {
    std::array<std::string, kAc3Channels> channelFiles;  // in encoder order
    std::string outputFile;
    int bitRateKbps = kDefaultAc3BitRate;
};

// True for the bit rates an AC3 frame header can carry (kb/s).
bool IsAc3BitRate(int kbps);
// "32, 40, ... 640", for messages.
std::string Ac3BitRateList();

// True for the sample rates an AC3 stream can carry (Hz).
bool IsAc3SampleRate(unsigned rate);

}  // namespace wexlo
