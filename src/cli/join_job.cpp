#include "cli/join_job.h"

#include <csignal>
#include <cstdio>

#include "join/join_command.h"
#include "join/join_mark.h"

namespace wexlo {

bool joinsOnly(const RunnerOptions& options) { return options.join && options.inputs.empty() && !namesInputs(options); }

bool joinTargetRefused(const RunnerOptions& options) {
    if (!options.join || options.force || joinMayReplace(*options.join)) return false;
    std::fprintf(stderr, "wexlo-run: --join \"%s\" names a file that no join made; --force replaces it\n",
                 options.join->c_str());
    return true;
}

int runJoinStep(RunContext& context, const RunnerOptions& options) {
    if (context.fields.outFL.empty() && context.fields.outFR.empty()) {
        context.log.appendLine("--join needs the output path (-o) its channel files are named after");
        return 1;
    }
    const JoinLayout layout = options.layoutBack ? JoinLayout::Back : JoinLayout::Side;
    const JoinReplace replace = options.force ? JoinReplace::Any : JoinReplace::OwnOnly;
    if (joinChannelFiles(context, *options.join, layout, replace)) return 0;
    if (!context.cancelled()) return 1;
    const int signal = context.cancel->signal();
    return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace wexlo
