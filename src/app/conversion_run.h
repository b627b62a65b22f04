#pragma once
// The main command: derives the six channel files from the current project.

#include <optional>
#include <string>
#include <vector>

#include "project/run_context.h"

namespace wexlo {

struct RunReport {
    bool missingInput = false;
    bool noFormula = false;  // all six formulas were empty
    bool refused = false;    // a check before the first channel failed; nothing was made
    bool cancelled = false;  // stopped through context.cancel; unfinished files were removed
    // The line of a refusal, which is also the text of the "Error" box.
    std::optional<std::string> refusal;
    // Channel names ("FL", "FR", ...) whose formula did not produce its channel file,
    // the steps before the channels that failed ("stereo split", "separation"),
    // and outside programs of the run that failed.
    std::vector<std::string> failedChannels;

    bool succeeded() const { return !missingInput && !noFormula && !refused && !cancelled && failedChannels.empty(); }
};

// Runs the conversion. When context.cancel is set during the run it stops
// between blocks and steps, ends the outside program it waits for, removes
// every file it made that is not a finished channel file, logs one line and
// returns with `cancelled` set.
RunReport runConversion(RunContext& context);

}  // namespace wexlo
