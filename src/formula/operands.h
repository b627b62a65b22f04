#pragma once
// The operand table: which file an operand name of a formula stands for.

#include <array>
#include <optional>
#include <string>

#include "project/project_state.h"
#include "project/run_context.h"

namespace wexlo {

// The file for "FL", "FR" and the primed channel names; none for any other
// name or a number. Names are case-sensitive. Every operand name lives here.
std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields);

// The operand names, comma between them ("FL, FR, FL', ...").
std::string operandNames();

// What a run has done with each channel (in the order of kChannels), for the
// primed operands of the formulas after it.
struct ChannelOutcomes {
    enum class State { NotYet, Made, Failed };
    std::array<State, 6> state{};
    std::array<bool, 6> announced{};  // "... from before this run" has been logged
};

// What primedOperandUsable decides, without logging: whether the operand may
// be used, the line that says why not or that it is a file from before this
// run, and the channel whose "from before" line this is (logged only once).
struct PrimedOperandCheck {
    bool usable = true;
    std::optional<std::string> line;
    std::optional<std::size_t> announces;
};
PrimedOperandCheck checkPrimedOperand(const WindowFields& fields, const std::string& name,
                                      const ChannelOutcomes& outcomes);

// The channels whose primed names a Polish text uses as operands, in the order of kChannels.
std::array<bool, 6> primedOperandsIn(const std::string& polish);

// Whether a primed operand may be used in this run. A channel made in this run
// may; one that failed may not. A channel not made yet (the formula's own, or
// a later one) may only when its file exists, and the log says once that it is
// the file from before this run. Any other name is not a primed operand and
// passes. Logs why when it returns false.
bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes);

}  // namespace wexlo
