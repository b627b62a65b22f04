#pragma once
// What wexlo-run does once its command line is read: print a Polish form, or
// set up the project, run the conversion and encode.

#include "cli/options.h"

namespace wexlo {

// The process's exit status: 0 success, 1 a failed channel or outside program,
// 2 an unreadable project or settings file.
int runRunnerJob(const RunnerOptions& options);

}  // namespace wexlo
