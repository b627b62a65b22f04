#pragma once
// What wexlo-run does once its command line is read: print a Polish form, or
// set up the project, run the conversion, encode and report; or report on an
// earlier run.

#include <optional>

#include "cli/options.h"

namespace wexlo {

// The process's exit status: 0 success, 1 a failed channel, outside program or
// report, 2 an unreadable project or settings file or a bad AC3 value.
int runRunnerJob(const RunnerOptions& options);

// What every run of a batch would refuse before its first channel, told once
// up front: an unreadable settings or project file, a faulty formula (2), a
// missing program (1). Nothing when the runs may start.
std::optional<int> refuseBeforeRuns(const RunnerOptions& options);

}  // namespace wexlo
