#include "app/conversion_run.h"

#include "app/channel_messages.h"
#include "base/paths.h"
#include "formula/evaluate.h"
#include "formula/operands.h"
#include "formula/polish.h"
#include "ops/split_stereo.h"
#include "project/channels.h"
#include "tools/quoting.h"
#include "tools/run_logged.h"

namespace wexlo {
namespace {

const char* const kBlank = " ";
const char* const kSeparator = "_____________________________________________________";

// A formula that is one operand written bare: its Polish form is the operand and one blank.
bool isLoneOperand(const ProjectState& state, const ChannelInfo& channel) {
    return state.*channel.formula + " " == state.*channel.polish;
}

void convertAll(RunContext& context) {
    ProjectState& state = context.state;
    for (const ChannelInfo& channel : kChannels) {
        if ((state.*channel.formula).empty()) {
            state.*channel.polish = "";
            state.*channel.operatorCount = 0.0f;
            continue;
        }
        ChannelMessages named(context.messages, channel.name);
        convertToPolish(state, named, state.*channel.formula);
        state.*channel.operatorCount = state.parsedOperatorCount;
        state.*channel.polish = state.parsedPolish;
    }
    if (state.operatorsTotal == 0.0f) state.operatorsTotal = 1.0f;
}

// A lone operand names a file that already exists (an input, or a channel made
// before): the channel file is a copy of it, so every channel with a formula
// ends with its file.
bool copyLoneOperand(RunContext& context, const ChannelInfo& channel) {
    const std::string operand = context.state.*channel.formula;
    const auto source = operandFile(operand, context.fields);
    const std::string& target = context.fields.*channel.outputName;
    if (!source) {
        context.log.appendLine("\"" + operand + "\" names no file, so " + fileNamePart(target) + " was not made");
        return false;
    }
    if (*source == target) return true;
    if (!allQuotable(context.log, {*source, target})) return false;
    return runAndLog(context, "cmd.exe /c copy " + wexlo::quoted(*source) + " " + wexlo::quoted(target)).succeeded();
}

// FL' and FR' are settled after the other channels, once the inputs have served.
struct InputChannel {
    const ChannelInfo& channel;
    std::string WindowFields::*input;
    const char* inputName;  // the operand that names this input
};

// A lone operand that is the channel's own split file: that file becomes the channel file.
bool keepsSplitFile(const ProjectState& state, const InputChannel& in) {
    return isLoneOperand(state, in.channel) && state.*in.channel.formula == in.inputName;
}

// Stereo mode: the split file is removed, or is given the channel file's name.
bool disposeOfSplitFile(RunContext& context, const InputChannel& in) {
    const std::string& splitFile = context.fields.*in.input;
    const std::string& target = context.fields.*in.channel.outputName;
    if (!allQuotable(context.log, {splitFile, target})) return false;
    if (!keepsSplitFile(context.state, in)) {
        runAndLog(context, "cmd.exe /c del " + wexlo::quoted(splitFile));
        return true;
    }
    // The rename keeps the split file in its own folder; when the output lies
    // elsewhere the file is moved there instead, so it ends at the channel's name.
    std::string line;
    if (directoryPart(splitFile) == directoryPart(target)) {
        line = "cmd.exe /c ren " + wexlo::quoted(splitFile) + " " +
               wexlo::quoted(stripExtension(fileNamePart(context.fields.outputPath)) + in.channel.tag + ".wav");
    } else {
        line = "cmd.exe /c move " + wexlo::quoted(splitFile) + " " + wexlo::quoted(target);
    }
    return runAndLog(context, line).succeeded();
}

}  // namespace

RunReport runConversion(RunContext& context) {
    ProjectState& state = context.state;
    WindowFields& fields = context.fields;
    RunLog& log = context.log;
    RunReport report;

    log.appendLine("Starting");
    log.appendLine(kBlank);
    log.setProgressRange();
    state.operatorsDone = 0.0f;
    state.operatorsTotal = 0.0f;
    state.channelProgressEnd = 0.0f;

    const bool stereoMode = !fields.stereoInput.empty();
    if (stereoMode) {
        fields.inputFL = stripExtension(fields.stereoInput) + "_L.wav";
        fields.inputFR = stripExtension(fields.stereoInput) + "_R.wav";
        if (!SplitStereo(context, fields.stereoInput, fields.inputFL, fields.inputFR)) {
            report.failedChannels.push_back("stereo split");
        }
    }

    if (fields.inputFL.empty() && fields.inputFR.empty()) {
        log.appendLine("Missing input files(s) !!!");
        log.setProgress(100);
        report.missingInput = true;
        return report;
    }

    deriveOutputNames(fields);
    for (const ChannelInfo& channel : kChannels) log.appendLine(fields.*channel.outputName);
    log.appendLine(fields.outAc3_1);
    log.appendLine(fields.outAc3_2);

    convertAll(context);

    for (const ChannelInfo& channel : kChannels) {
        state.operatorsDone += state.*channel.operatorCount;
        const bool hasFormula = !(state.*channel.formula).empty();
        if (isLoneOperand(state, channel)) {
            // FL' and FR' are settled at clean-up, after the split files have served.
            const bool settledLater = channel.outputName == &WindowFields::outFL ||
                                      channel.outputName == &WindowFields::outFR;
            if (!settledLater && !copyLoneOperand(context, channel)) report.failedChannels.push_back(channel.name);
            continue;
        }
        log.appendLine(kSeparator);
        log.appendLine(kBlank);
        log.appendLine(channel.label + state.*channel.polish);
        state.channelProgressStart = state.channelProgressEnd;
        state.channelProgressEnd = state.operatorsDone * 100.0f / state.operatorsTotal;
        const bool made = evaluatePolish(context, state.*channel.polish, state.*channel.operatorCount, channel.tag);
        if (hasFormula && !made) {
            log.appendLine("Channel " + std::string(channel.name) + " failed: " +
                           fileNamePart(fields.*channel.outputName) + " was not made");
            report.failedChannels.push_back(channel.name);
        }
    }

    // Clean-up: temporary files, then the two inputs.
    const std::string temporaries = directoryPart(fields.outputPath) + "$temp_*.wav";
    if (allQuotable(log, {temporaries})) {
        const CommandResult removed = context.commands.run("cmd.exe /c del " + wexlo::quoted(temporaries));
        if (!removed.succeeded()) log.appendLine(describeFailure(removed, "del"));
    }
    const InputChannel inputs[] = {{kChannels[0], &WindowFields::inputFL, "FL"},
                                   {kChannels[1], &WindowFields::inputFR, "FR"}};
    // Copies first, while both split files still exist ("FL" as FR's formula).
    for (const InputChannel& in : inputs) {
        const bool copied = !isLoneOperand(state, in.channel) || (stereoMode && keepsSplitFile(state, in)) ||
                            copyLoneOperand(context, in.channel);
        if (!copied) report.failedChannels.push_back(in.channel.name);
    }
    if (stereoMode) {
        for (const InputChannel& in : inputs) {
            if (!disposeOfSplitFile(context, in)) report.failedChannels.push_back(in.channel.name);
        }
    }

    log.appendLine(kSeparator);
    log.appendLine(kBlank);
    log.appendLine("Finished");
    log.setProgress(100);

    if (!report.failedChannels.empty()) {
        std::string list;
        for (const std::string& name : report.failedChannels) list += (list.empty() ? "" : ", ") + name;
        context.messages.showError("The run did not complete: " + list);
    }
    return report;
}

}  // namespace wexlo
