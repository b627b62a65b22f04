#include "formula/operands.h"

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

}  // namespace wexlo
