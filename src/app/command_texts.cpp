#include "app/command_texts.h"

#include <vector>

#include "app/lone_operand.h"
#include "formula/operands.h"
#include "formula/operator_table.h"
#include "ops/low_pass.h"
#include "project/channels.h"
#include "tools/quoting.h"

namespace wexlo {
std::optional<std::string> checkCommandTexts(const RunContext& context) {
    const ProjectState& state = context.state;
    const WindowFields& fields = context.fields;
    std::vector<std::string> values;
    bool lowPass = false;
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        const std::string& polish = state.*channel.polish;
        if ((state.*channel.formula).empty()) continue;
        const std::string& target = fields.*channel.outputName;
        if (isLoneOperand(state, channel)) {
            // A split file handed on is moved; any other lone operand is copied.
            if (const auto source = operandFile(state.*channel.formula, context)) values.push_back(*source);
            values.push_back(target);
            continue;
        }
        if (!anyOperationNeedsFiles(polish)) continue;
        lowPass = true;
        // The cut-off goes to SoX as written; any token of the formula may be one.
        for (std::size_t at = 0; at < polish.size();) {
            const std::size_t end = std::min(polish.find(' ', at), polish.size());
            values.push_back(polish.substr(at, end - at));
            at = end + 1;
        }
    }
    if (lowPass) {
        values.push_back(state.soxPath);
        // What SoX reads may be either input or any channel file; it writes in the private folder.
        for (const std::string* input : {&fields.inputFL, &fields.inputFR}) values.push_back(soxFilePath(*input));
        for (const ChannelInfo& channel : kChannels) values.push_back(soxFilePath(fields.*channel.outputName));
        if (context.privateFolder != nullptr) values.push_back(soxFilePath(context.privateFolder->path()));
    }
    for (const std::string& value : values) {
        if (!quotable(value)) return unquotableText(value);
    }
    return std::nullopt;
}

}  // namespace wexlo
