#include "cli/join_job.h"

#include <cstdio>

#include "join/join_mark.h"

namespace wexlo {

bool joinsOnly(const RunnerOptions& options) { return options.join && options.inputs.empty() && !namesInputs(options); }

bool joinTargetRefused(const RunnerOptions& options) {
    if (!options.join || options.force || joinMayReplace(*options.join)) return false;
    std::fprintf(stderr, "wexlo-run: --join \"%s\" names a file that no join made; --force replaces it\n",
                 options.join->c_str());
    return true;
}

AfterRunSteps afterRunSteps(const RunnerOptions& options) {
    AfterRunSteps steps;
    steps.encoder = options.encode;
    steps.join = options.join;
    steps.layout = options.layoutBack ? JoinLayout::Back : JoinLayout::Side;
    steps.replace = options.force ? JoinReplace::Any : JoinReplace::OwnOnly;
    steps.report = options.report;
    return steps;
}

int runJoinStep(RunContext& context, const RunnerOptions& options) {
    const AfterRunSteps steps = afterRunSteps(options);
    return joinStep(context, *steps.join, steps.layout, steps.replace);
}

}  // namespace wexlo
