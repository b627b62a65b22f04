#include "tools/editor_command.h"

#include "tools/quoting.h"
#include "tools/run_logged.h"

namespace wexlo {

bool editChannelFile(RunContext& context, const std::string& channelFile) {
    ProjectState& state = context.state;
    if (!allQuotable(context.log, {state.editPath, channelFile})) return false;
    // With no channel file the editor starts without a file argument; the blank stays.
    state.commandLine = quoted(state.editPath) + " " + (channelFile.empty() ? std::string() : quoted(channelFile));
    return runAndLog(context, state.commandLine).succeeded();
}

}  // namespace wexlo
