#pragma once
// The step every outside-program command shares: run the line, log it after
// the program has ended, and say so in one more line when it did not work,
// so the log never shows a failure as if it had worked.

#include <string>
#include <vector>

#include "base/command_runner.h"
#include "project/run_context.h"
#include "tools/command_interpreter.h"  // describeFailure, for lines run without logging

namespace wexlo {

// Runs the line through context.commands, appends it to context.log, then,
// unless it ran and exited 0, appends why (could not start, exit status,
// signal, refused, or what a built-in command could not do).
CommandResult runAndLog(RunContext& context, const std::string& line);

// Checks the values a command line is about to be built from. For the first
// that holds a double quote it logs why the command is not run and returns
// false; callers then build and run nothing.
bool allQuotable(RunLog& log, const std::vector<std::string>& values);

}  // namespace wexlo
