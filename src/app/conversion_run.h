#pragma once
// The main command: derives the six channel files from the current project.

#include <string>
#include <vector>

#include "project/run_context.h"

namespace wexlo {

struct RunReport {
    bool missingInput = false;
    // Channel names ("FL", "FR", ...) whose formula did not produce its channel file,
    // and outside programs of the run that failed.
    std::vector<std::string> failedChannels;

    bool succeeded() const { return !missingInput && failedChannels.empty(); }
};

RunReport runConversion(RunContext& context);

}  // namespace wexlo
