#include "formula/operands.h"

#include <filesystem>

#include "base/paths.h"
#include "formula/operator_table.h"
#include "project/channels.h"

namespace wexlo {

namespace {

// The operands that name a file the user gave; the primed channel names follow kChannels.
struct InputOperand {
    const char* name;
    std::string WindowFields::*file;
};
constexpr InputOperand kInputOperands[] = {
    {"FL", &WindowFields::inputFL},
    {"FR", &WindowFields::inputFR},
};

}  // namespace

std::string operandNames() {
    std::string names;
    for (const InputOperand& operand : kInputOperands) names += std::string(names.empty() ? "" : ", ") + operand.name;
    for (const ChannelInfo& channel : kChannels) names += std::string(", ") + channel.primed;
    return names;
}

std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields) {
    for (const InputOperand& operand : kInputOperands) {
        if (name == operand.name) return fields.*operand.file;
    }
    for (const ChannelInfo& channel : kChannels) {
        if (name == channel.primed) return stripExtension(fields.outputPath) + channel.tag + ".wav";
    }
    return std::nullopt;
}

PrimedOperandCheck checkPrimedOperand(const WindowFields& fields, const std::string& name,
                                      const ChannelOutcomes& outcomes) {
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        if (name != channel.primed) continue;
        const std::string file = *operandFile(name, fields);
        switch (outcomes.state[i]) {
            case ChannelOutcomes::State::Made: return {};
            case ChannelOutcomes::State::Failed:
                return {false, name + " cannot be used: channel " + channel.name + " failed in this run", {}};
            case ChannelOutcomes::State::NotYet: break;
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return {false,
                    name + " names " + fileNamePart(file) + ", which this run has not made and which does not exist",
                    {}};
        }
        if (outcomes.announced[i]) return {};
        return {true, name + " is " + fileNamePart(file) + " from before this run", i};
    }
    return {};
}

std::array<bool, 6> primedOperandsIn(const std::string& polish) {
    std::array<bool, 6> used{};
    for (const PolishToken& token : readPolish(polish)) {
        for (std::size_t c = 0; c < kChannels.size(); ++c) used[c] = used[c] || token.text == kChannels[c].primed;
    }
    return used;
}

bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes) {
    const PrimedOperandCheck check = checkPrimedOperand(context.fields, name, outcomes);
    if (check.line) context.log.appendLine(*check.line);
    if (check.announces) outcomes.announced[*check.announces] = true;
    return check.usable;
}

}  // namespace wexlo
