#pragma once
// --join in wexlo-run: the 5.1 file after a run, or alone on an earlier run's files.

#include "app/after_run.h"
#include "cli/options.h"
#include "project/run_context.h"

namespace wexlo {

// True when --join is given and the command line names no input (no FILE,
// --stereo, --fl, --fr or --project): the channel files of -o are already there.
bool joinsOnly(const RunnerOptions& options);

// True, after one line on standard error, when the --join file is one of the
// channel files of -o or a recording the run reads (--force or not), or when
// it is there, is not one an earlier join made, and --force is not given.
// Checked before the run, so that nothing is made for a join that would be refused.
bool joinTargetRefused(const RunnerOptions& options, const WindowFields& fields);

// The steps after a run that the options ask for.
AfterRunSteps afterRunSteps(const RunnerOptions& options);

// Joins the channel files the context's fields name into options.join.
// 0 when written, 1 when not, 128 + N when signal N stopped it.
int runJoinStep(RunContext& context, const RunnerOptions& options);

}  // namespace wexlo
