#pragma once
// What wexlo-run does once its command line is read: print a Polish form, or
// set up the project, run the conversion, encode and report; or report on an
// earlier run.

#include "cli/options.h"

namespace wexlo {

// The process's exit status: 0 success, 1 a failed channel, outside program or
// report, 2 an unreadable project or settings file or a bad AC3 value.
int runRunnerJob(const RunnerOptions& options);

}  // namespace wexlo
