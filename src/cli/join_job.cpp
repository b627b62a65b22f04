#include "cli/join_job.h"

#include "join/join_command.h"

namespace wexlo {

bool joinsOnly(const RunnerOptions& options) {
    return options.join && options.inputs.empty() && !namesInputs(options);
}

int runJoinStep(RunContext& context, const RunnerOptions& options) {
    if (context.fields.outFL.empty() && context.fields.outFR.empty()) {
        context.log.appendLine("--join needs the output path (-o) its channel files are named after");
        return 1;
    }
    const JoinLayout layout = options.layoutBack ? JoinLayout::Back : JoinLayout::Side;
    return joinChannelFiles(context, *options.join, layout) ? 0 : 1;
}

}  // namespace wexlo
