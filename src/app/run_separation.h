#pragma once
// The separation of a run's two inputs into the streams its formulas read
// ("CE", "DL", ...): carried out once, before the first channel, only when a
// formula names a stream, and counted as one operation of the progress bar.

#include "formula/operands.h"
#include "project/project_state.h"
#include "project/run_context.h"

namespace wexlo {

// Whether any channel's Polish form reads a separation stream.
bool runNeedsSeparation(const ProjectState& state);

// Writes the six streams of the run's FL and FR inputs into its private
// folder (separationFile), logging the operation's line and moving the bar
// as an operator does (and on the way, for a long file). Made, or Failed
// with a line that says why; a cancelled run leaves none of the files.
ChannelOutcomes::State runSeparation(RunContext& context);

}  // namespace wexlo
