#pragma once
// Carries out one channel's Polish text over WAV files.

#include <cstddef>
#include <string>

#include "formula/evaluation_plan.h"
#include "project/run_context.h"

namespace wexlo {

struct ChannelOutcomes;

// How a plan is carried out: the operations between two files together, in
// memory, or each through a file of its own. Both give the same files, log
// and progress positions; file by file is the reference, and the way for a
// plan that is no plain tree or does not fit in memory.
enum class Execution { InMemory, FileByFile };

// Carries out `plan` (see evaluatePolish); a plan that may not be carried
// out in memory goes file by file whatever `mode` says.
bool carryOut(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes,
              Execution mode);

// Returns true when the channel file was produced. Within a run, `outcomes`
// says which channels this run has made, for the primed operands
// (primedOperandUsable); without it they name whatever file lies there.
// Temporary files go to the run's private folder when it has one.
// The formula is planned once (planFormula) and carried out in memory when
// the plan allows it and the run is not file by file.
bool evaluatePolish(RunContext& context, const std::string& polish, int operatorCount, const std::string& channelTag,
                    ChannelOutcomes* outcomes = nullptr);
// Always one operation after another, each through a file of its own.
bool evaluateFileByFile(RunContext& context, const std::string& polish, int operatorCount,
                        const std::string& channelTag, ChannelOutcomes* outcomes = nullptr);

}  // namespace wexlo

namespace wexlo {
// The number a formula's number text stands for ("0.7" → 0.7, "0,7" → 0, "1.2.3" → 1.2).
float parseFormulaNumber(const std::string& text);
// How much of a number text parseFormulaNumber reads; 0 when it reads no digit.
std::size_t formulaNumberLength(const std::string& text);
}  // namespace wexlo
