#include "formula/operands.h"

#include <filesystem>

#include "base/paths.h"
#include "project/channels.h"

namespace wexlo {

std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields) {
    if (name == "FL") return fields.inputFL;
    if (name == "FR") return fields.inputFR;
    for (const ChannelInfo& channel : kChannels) {
        if (name == channel.primed) return stripExtension(fields.outputPath) + channel.tag + ".wav";
    }
    return std::nullopt;
}

bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes) {
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        if (name != channel.primed) continue;
        const std::string file = *operandFile(name, context.fields);
        switch (outcomes.state[i]) {
            case ChannelOutcomes::State::Made:
                return true;
            case ChannelOutcomes::State::Failed:
                context.log.appendLine(name + " cannot be used: channel " + channel.name + " failed in this run");
                return false;
            case ChannelOutcomes::State::NotYet:
                break;
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            context.log.appendLine(name + " names " + fileNamePart(file) +
                                   ", which this run has not made and which does not exist");
            return false;
        }
        if (!outcomes.announced[i]) {
            context.log.appendLine(name + " is " + fileNamePart(file) + " from before this run");
            outcomes.announced[i] = true;
        }
        return true;
    }
    return true;
}

}  // namespace wexlo
