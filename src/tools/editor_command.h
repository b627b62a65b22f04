#pragma once
// The wave-editor command of the main window, on a channel file the last run derived.

#include <string>

#include "project/run_context.h"

namespace wexlo {

// True when the editor ran and exited with status 0.
bool editChannelFile(RunContext& context, const std::string& channelFile);

}  // namespace wexlo
