#pragma once

#include <string>

#include "project/run_context.h"

namespace wexlo {

// The "~" operator: has SoX low-pass filter the input into the output.
// Returns false, after logging why, when SoX failed or left no valid output.
bool LowPassWave(RunContext& context, const std::string& input, const std::string& output,
                 const std::string& cutOff);

}  // namespace wexlo
