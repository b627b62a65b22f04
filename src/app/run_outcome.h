#pragma once
// What the user is told after a run that did not complete: the first cause
// and what to do about it, then the channels that were not made.

#include <optional>
#include <string>
#include <vector>

#include "app/conversion_run.h"
#include "app/run_watch.h"

namespace wexlo {

struct RunOutcome {
    bool failed = false;
    std::string cause;                            // the first cause, with what to do
    std::vector<std::string> channels;            // not made
    std::optional<std::size_t> firstFailureLine;  // among the run's own log lines

    // The text of the box.
    std::string text() const;
};

// `userFields` are the paths as the user set them (before the run's own changes).
RunOutcome describeRun(const RunReport& report, const RunWatch& watch, const WindowFields& userFields);

// The run as the window starts it: afterwards the four project paths are the
// user's again (a stereo run sets FL and FR to its split files for its own
// use); the names the run derived stay for the editor and encoder commands.
RunReport runKeepingUserPaths(RunContext& context);

}  // namespace wexlo
