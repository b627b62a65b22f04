#pragma once
// The command lines of the two AC3 encoders (the programs beside this file
// accept them), run on the channel files the last run derived.

#include "project/run_context.h"

namespace wexlo {

// Each returns true when its program ran and exited with status 0.
bool encodeSurcode(RunContext& context);
bool encodeBeSw(RunContext& context);

}  // namespace wexlo
