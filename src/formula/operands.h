#pragma once
// The operand table: which file an operand name of a formula stands for.

#include <array>
#include <optional>
#include <span>
#include <string>

#include "project/project_state.h"
#include "project/run_context.h"

namespace wexlo {

// One name a formula may use as a file, and what it stands for, for the
// window's tooltips.
struct OperandInfo {
    std::string name;
    std::string description;
};

// Every operand name in the table's order: the inputs, the primed channel
// names, then the separation streams.
std::span<const OperandInfo> operandRows();

// The file for "FL", "FR", the primed channel names and the separation
// streams ("CE", "DL", ...); none for any other name or a number. Names are
// case-sensitive. Every operand name lives here.
std::optional<std::string> operandFile(const std::string& name, const RunContext& context);

// The operand names, comma between them ("FL, FR, FL', ...").
std::string operandNames();

// Whether `name` is one of the streams the separation makes ("CE", "DL", ...).
bool isSeparationOperand(const std::string& name);
// Whether a Polish text reads any separation stream.
bool namesSeparation(const std::string& polish);
// Where a run keeps separation stream `stream` (in the order of the
// separator's streams): a temporary file in its private folder.
std::string separationFile(const RunContext& context, std::size_t stream);

// What a run has done with each channel (in the order of kChannels), for the
// primed operands of the formulas after it, and with the separation, for the
// formulas that read its streams.
struct ChannelOutcomes {
    enum class State { NotYet, Made, Failed };
    std::array<State, 6> state{};
    std::array<bool, 6> announced{};  // "... from before this run" has been logged
    State separation = State::NotYet;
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
// the file from before this run. A separation stream may once the run's
// separation has made it, never otherwise (a file of that name is no stream
// of this run). Any other name passes. Logs why when it returns false.
bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes);

}  // namespace wexlo
