#pragma once
// The encoding both AC3 programs share: six mono WAV files in, one raw AC3 file out.

#include <string>

#include "encoders/ac3_job.h"

namespace wexlo {

// Encodes the job; progress goes to standard error under the given label.
// On failure gives false with the reason in error, and leaves no output file behind
// (an earlier file of that name is kept: the new one is written under a temporary name).
bool EncodeAc3(const Ac3Job& job, const std::string& progressLabel, std::string& error);

}  // namespace wexlo
