#pragma once
// Carries out a planned formula in memory: the operations between two files
// run together, block by block, and only the channel file is written, with
// the bits the file-by-file evaluation gives it. An operation that needs a
// file (SoX's low-pass) still gets one: the part of the formula below it is
// written to the temporary file it reads. The log shows the same lines in the
// same order, and the progress bar passes the same positions, spread over the
// blocks as the work goes.

#include <string>

#include "formula/evaluation_plan.h"
#include "project/run_context.h"

namespace wexlo {

struct ChannelOutcomes;

// Returns true when the channel file was made.
bool evaluateInMemory(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes);

}  // namespace wexlo
