#pragma once
// wexlo-run with FILE arguments: one input into -o FILE.wav runs as with
// --stereo; several inputs, a folder, or -o naming a folder (existing, or
// written with a trailing /) run as a batch into that folder.

#include "cli/options.h"

namespace wexlo {

// True when the command line has FILE arguments or a batch's options.
bool usesInputs(const RunnerOptions& options);

// The process's exit status: 0 every input made (or skipped as already made),
// 1 an input failed, 2 a usage error, 130 interrupted.
int runInputsJob(const RunnerOptions& options);

}  // namespace wexlo
