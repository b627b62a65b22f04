/*
 * Carries the --join options over to the join code and refuses a bad target early.
 * joinTargetRefused compares the target with the channel files and the inputs before anything
 * runs; afterRunSteps translates the flags, and runJoinStep goes through it too, so a join alone
 * keeps the same layout and replace rules.
 */
#include "cli/join_job.h"

#include <cstdio>

#include "base/file_checks.h"
#include "join/join_mark.h"

namespace wexlo {

bool joinsOnly(const RunnerOptions& options) { return options.join && options.inputs.empty() && !namesInputs(options); }

bool joinTargetRefused(const RunnerOptions& options, const WindowFields& fields) {
    if (!options.join) return false;
    // The join itself refuses these, but only after the run has made the channels.
    WindowFields named = fields;
    // Names are derived in a copy, so the caller's fields stay as they were.
    if (!named.outputPath.empty()) deriveOutputNames(named);
    for (const ChannelInfo& channel : kChannels) {
        const std::string& file = named.*channel.outputName;
        if (file.empty() || !sameFile(file, *options.join)) continue;
        std::fprintf(stderr, "wexlo-run: --join \"%s\" is the %s channel file of -o; name another 5.1 file\n",
                     options.join->c_str(), channel.name);
        return true;
    }
    for (const std::string* input : {&fields.stereoInput, &fields.inputFL, &fields.inputFR}) {
        if (input->empty() || !sameFile(*input, *options.join)) continue;
        std::fprintf(stderr, "wexlo-run: --join \"%s\" is a recording the run reads; name another 5.1 file\n",
                     options.join->c_str());
        return true;
    }
    // Tested last, so --force lifts this refusal but neither of the two above.
    if (options.force || joinMayReplace(*options.join)) return false;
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

// Call it only when --join was given: steps.join is dereferenced without a test.
int runJoinStep(RunContext& context, const RunnerOptions& options) {
    const AfterRunSteps steps = afterRunSteps(options);
    return joinStep(context, *steps.join, steps.layout, steps.replace);
}

}  // namespace wexlo
