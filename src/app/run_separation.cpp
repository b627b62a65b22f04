#include "app/run_separation.h"

#include "project/channels.h"
#include "separation/separation_files.h"

namespace wexlo {

bool runNeedsSeparation(const ProjectState& state) {
    for (const ChannelInfo& channel : kChannels) {
        if (namesSeparation(state.*channel.polish)) return true;
    }
    return false;
}

ChannelOutcomes::State runSeparation(RunContext& context) {
    RunProgress& progress = context.progress;
    separation::SeparationFiles files;
    files.left = context.fields.inputFL;
    files.right = context.fields.inputFR;
    for (std::size_t s = 0; s < files.outputs.size(); ++s) files.outputs[s] = separationFile(context, s);

    // One operation: its share of the bar ends where the first channel's begins.
    progress.operatorsDone += 1.0f;
    progress.startStretch();
    progress.stepProgressEnd = progress.channelProgressEnd;

    context.log.appendLine(separation::SeparationLogLine(files));
    if (files.left.empty() || files.right.empty()) {
        context.log.appendLine("Separation failed: it needs both inputs, FL and FR");
        return ChannelOutcomes::State::Failed;
    }
    context.log.setProgressRange();
    // A long file takes a while: the bar moves within the operation's stretch
    // as the blocks are done, and reaches its end only when the files are.
    const float start = progress.channelProgressStart;
    const float end = progress.stepProgressEnd;
    int shown = static_cast<int>(start);
    const auto moved = [&](double share) {
        const int position = static_cast<int>(start + (end - start) * static_cast<float>(share));
        if (position <= shown || position >= static_cast<int>(end)) return;
        shown = position;
        context.log.setProgress(position);
    };
    const separation::SeparationResult result = separation::WriteSeparation(files, context.cancel, moved);
    progress.channelProgressStart = progress.stepProgressEnd;
    if (!result.ok) {
        if (!context.cancelled()) context.log.appendLine("Separation failed: " + result.error);
        return ChannelOutcomes::State::Failed;
    }
    context.log.setProgress(static_cast<int>(progress.stepProgressEnd));
    return ChannelOutcomes::State::Made;
}

}  // namespace wexlo
