#pragma once
// Carries out one channel's Polish text over WAV files.

#include <string>

#include "app/run_context.h"

namespace wexlo {

// Returns true when the channel file was produced.
bool evaluatePolish(RunContext& context, const std::string& polish, float operatorCount,
                    const std::string& channelTag);

}  // namespace wexlo
