#pragma once
// Inputs and command lines for running the two AC3 programs in tests.

#include <array>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tone_wav.h"

namespace wexlo::testing {

// Index order everywhere in these tests: FL FR FC LFE SL SR.
inline constexpr std::array<const char*, 6> kNames{"FL", "FR", "FC", "LFE", "SL", "SR"};
// One tone per channel; the LFE tone lies where AC3 carries LFE.
inline constexpr std::array<double, 6> kToneHz{300.0, 500.0, 700.0, 60.0, 900.0, 1100.0};

// Six files "<name> channel.wav" (names with blanks on purpose), each with its channel's tone.
std::array<std::string, 6> WriteChannelTones(const TempDir& dir, const ToneFile& tone);

// The argument vector the command interpreter makes of the first encoder's line;
// `more` goes after the output switch.
std::vector<std::string> SwitchCommand(const std::array<std::string, 6>& files, const std::string& output,
                                       const std::vector<std::string>& more = {});

// The argument vector of the second encoder's line; `more` goes at the end of -ac3enc( ... ).
std::vector<std::string> MuxCommand(const std::string& channelList, const std::string& output,
                                    const std::string& kbps = "448", const std::vector<std::string>& more = {});

// The channel list as the window writes it: lines FL, FC, FR, SL, SR, LFE.
void WriteChannelList(const std::string& path, const std::array<std::string, 6>& files,
                      const std::string& lineEnd = "\r\n");

}  // namespace wexlo::testing
