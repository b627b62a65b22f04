#pragma once
// The grouped form of the second AC3 program, as the command interpreter splits it:
//   -core( -input <list.mux> -output <out.ac3> ) -ac3enc( -b <kb/s> -6ch -intel [-dialnorm <dB>] )
// and its channel list file: six lines, each a path in double quotes, ended by CR LF or LF,
// in the order FL, FC, FR, SL, SR, LFE.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "encoders/ac3_job.h"

namespace wexlo {

struct MuxCommand {
    std::string channelList;
    std::string outputFile;
    int bitRateKbps = kDefaultAc3BitRate;
    int dialNorm = kDefaultDialNorm;
};

// Fills command or gives false with the reason in error.
bool ParseMuxArguments(const std::vector<std::string>& args, MuxCommand& command, std::string& error);

// Reads the channel list into encoder order (FL FR FC LFE SL SR).
bool ReadChannelList(const std::string& path, std::array<std::string, kAc3Channels>& channelFiles, std::string& error);

// For each line of the list, its channel in encoder order.
inline constexpr std::array<std::size_t, kAc3Channels> kListLineChannel{kFL, kFC, kFR, kSL, kSR, kLFE};

inline constexpr const char* kMuxUsage =
    "-core( -input <list.mux> -output <out.ac3> ) -ac3enc( -b <kb/s> -6ch -intel [-dialnorm <-31..-1>] )";

}  // namespace wexlo
