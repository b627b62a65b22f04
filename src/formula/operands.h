#pragma once
// The operand table: which file an operand name of a formula stands for.

#include <array>
#include <optional>
#include <string>

#include "project/project_state.h"
#include "project/run_context.h"

namespace wexlo {

// The file for "FL", "FR" and the primed channel names; none for any other
// name or a number. Names are case-sensitive.
std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields);

// What a run has done with each channel (in the order of kChannels), for the
// primed operands of the formulas after it.
struct ChannelOutcomes {
    enum class State { NotYet, Made, Failed };
    std::array<State, 6> state{};
    std::array<bool, 6> announced{};  // "... from before this run" has been logged
};

// Whether a primed operand may be used in this run. A channel made in this run
// may; one that failed may not. A channel not made yet (the formula's own, or
// a later one) may only when its file exists, and the log says once that it is
// the file from before this run. Any other name is not a primed operand and
// passes. Logs why when it returns false.
bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes);

}  // namespace wexlo
