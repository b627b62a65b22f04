#pragma once
// Carries out one channel's Polish text over WAV files.

#include <string>

#include "project/run_context.h"

namespace wexlo {

// Returns true when the channel file was produced.
bool evaluatePolish(RunContext& context, const std::string& polish, float operatorCount,
                    const std::string& channelTag);

}  // namespace wexlo

namespace wexlo {
// The number a formula's number text stands for ("0.7" → 0.7, "0,7" → 0, "1.2.3" → 1.2).
float parseFormulaNumber(const std::string& text);
}  // namespace wexlo
