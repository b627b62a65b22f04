#pragma once
// The wave-editor and AC3 commands of the main window, on the names the last run derived.

#include <string>

#include "project/run_context.h"

namespace wexlo {

// Each returns true when its program ran and exited with status 0.
bool editChannelFile(RunContext& context, const std::string& channelFile);
bool encodeSurcode(RunContext& context);
bool encodeBeSw(RunContext& context);

}  // namespace wexlo
