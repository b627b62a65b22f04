#pragma once
// The switch form of the first AC3 program, as the command interpreter splits it:
//   /Lf<FL> /Rf<FR> /C<FC> /Ls<SL> /Rs<SR> /Fx <LFE> /o<out.ac3> [/b<kb/s>] [/dn<dB>]
// Each value stands directly after its switch, except that /Fx takes the next argument.

#include <string>
#include <vector>

#include "encoders/ac3_job.h"

namespace wexlo {

// Fills job (bit rate and dialogue normalisation: the defaults unless given) or gives
// false with the reason in error.
bool ParseSwitchArguments(const std::vector<std::string>& args, Ac3Job& job, std::string& error);

inline constexpr const char* kSwitchUsage =
    "/Lf<FL.wav> /Rf<FR.wav> /C<FC.wav> /Ls<SL.wav> /Rs<SR.wav> /Fx <LFE.wav> /o<out.ac3> [/b<kb/s>] [/dn<-31..-1>]";

}  // namespace wexlo
