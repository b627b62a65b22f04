#pragma once
// Carries out one channel's Polish text over WAV files.

#include <cstddef>
#include <string>

#include "project/run_context.h"

namespace wexlo {

struct ChannelOutcomes;

// Returns true when the channel file was produced. Within a run, `outcomes`
// says which channels this run has made, for the primed operands
// (primedOperandUsable); without it they name whatever file lies there.
// Temporary files go to the run's private folder when it has one.
// A formula that is a plain tree is carried out in memory (memory_evaluation.h),
// any other one operation after another, each through a file of its own.
bool evaluatePolish(RunContext& context, const std::string& polish, float operatorCount,
                    const std::string& channelTag, ChannelOutcomes* outcomes = nullptr);
// Always one operation after another, each through a file of its own.
bool evaluateFileByFile(RunContext& context, const std::string& polish, float operatorCount,
                        const std::string& channelTag, ChannelOutcomes* outcomes = nullptr);

}  // namespace wexlo

namespace wexlo {
// The number a formula's number text stands for ("0.7" → 0.7, "0,7" → 0, "1.2.3" → 1.2).
float parseFormulaNumber(const std::string& text);
// How much of a number text parseFormulaNumber reads; 0 when it reads no digit.
std::size_t formulaNumberLength(const std::string& text);
}  // namespace wexlo
