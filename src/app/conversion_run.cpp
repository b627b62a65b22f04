#include "app/conversion_run.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "app/channel_messages.h"
#include "app/channels_ahead.h"
#include "app/command_texts.h"
#include "app/input_check.h"
#include "app/lone_operand.h"
#include "app/run_checks.h"
#include "app/run_separation.h"
#include "base/file_checks.h"
#include "base/interrupts.h"
#include "base/paths.h"
#include "base/private_folder.h"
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
constexpr std::size_t kLongestFileName = NAME_MAX;
const char* const kSeparator = "_____________________________________________________";

// Converts the six formulas; `unbalanced` marks those whose parentheses did not match.
void convertAll(RunContext& context, std::array<bool, 6>& unbalanced) {
    ProjectState& state = context.state;
    RunProgress& progress = context.progress;
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        if ((state.*channel.formula).empty()) {
            state.*channel.polish = "";
            state.*channel.operatorCount = 0;
            continue;
        }
        ChannelMessages named(context.messages, channel.name);
        PolishForm form = convertToPolish(named, state.*channel.formula);
        unbalanced[i] = !form.balanced;
        state.*channel.operatorCount = form.operatorCount;
        state.*channel.polish = std::move(form.polish);
        progress.operatorsTotal += static_cast<float>(form.operatorCount);
    }
    // The separation counts as one operation more.
    if (runNeedsSeparation(state)) progress.operatorsTotal += 1.0f;
    if (progress.operatorsTotal == 0.0f) progress.operatorsTotal = 1.0f;
}

// A lone operand names a file that already exists (an input, or a channel made
// before): the channel file is a copy of it, so every channel with a formula
// ends with its file.
bool copyLoneOperand(RunContext& context, const ChannelInfo& channel, ChannelOutcomes& outcomes) {
    const std::string operand = context.state.*channel.formula;
    const auto source = operandFile(operand, context);
    const std::string& target = context.fields.*channel.outputName;
    if (!source) {
        context.log.appendLine("\"" + operand + "\" names no file, so " + fileNamePart(target) + " was not made");
        return false;
    }
    // A channel's own primed name keeps the file from before this run, when there is one.
    if (!primedOperandUsable(context, operand, outcomes)) return false;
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

// Removes a split file this run made: by its exact name, never by a pattern
// (a stereo file named "take*.wav" must not take the user's files with it).
// The log shows the line as the interpreter's delete command.
void removeSplitFile(RunContext& context, const std::string& splitFile) {
    const bool removed = ::unlink(splitFile.c_str()) == 0 || errno == ENOENT;
    const int error = errno;
    context.log.appendLine("cmd.exe /c del " + wexlo::quoted(splitFile));
    if (!removed) context.log.appendLine("Could not delete " + splitFile + ": " + systemReason(error));
}

// Stereo mode: the split file is removed, or is given the channel file's name.
bool disposeOfSplitFile(RunContext& context, const InputChannel& in) {
    const std::string& splitFile = context.fields.*in.input;
    const std::string& target = context.fields.*in.channel.outputName;
    if (!keepsSplitFile(context.state, in)) {
        removeSplitFile(context, splitFile);
        return true;
    }
    // The rename keeps the split file in its own folder; when the output lies
    // elsewhere the file is moved there instead, so it ends at the channel's name.
    std::string line;
    if (directoryPart(splitFile) == directoryPart(target)) {
        if (!allQuotable(context.log, {splitFile, fileNamePart(target)})) return false;
        line = "cmd.exe /c ren " + wexlo::quoted(splitFile) + " " + wexlo::quoted(fileNamePart(target));
    } else {
        if (!allQuotable(context.log, {splitFile, target})) return false;
        line = "cmd.exe /c move " + wexlo::quoted(splitFile) + " " + wexlo::quoted(target);
    }
    return runAndLog(context, line).succeeded();
}

// Ends a run before its first channel: one line in the log and the "Error" box.
RunReport refuse(RunContext& context, const std::string& text) {
    context.log.appendLine(text);
    context.log.setProgress(100);
    context.messages.showError(text);
    RunReport report;
    report.refused = true;
    report.refusal = text;
    return report;
}

bool allFormulasEmpty(const ProjectState& state) {
    for (const ChannelInfo& channel : kChannels) {
        if (!(state.*channel.formula).empty()) return false;
    }
    return true;
}

// The run's private folder is in the context while the run lasts.
struct PrivateFolderInContext {
    RunContext& context;
    ~PrivateFolderInContext() { context.privateFolder = nullptr; }
};

// Split files this run made, removed unless the run hands them on at its end.
struct SplitFiles {
    std::vector<std::string> paths;
    ~SplitFiles() {
        for (const std::string& path : paths) ::unlink(path.c_str());
    }
};

// The name a split file has in the private folder: the stereo file's name
// without its extension, then the side. It goes into command lines, so a
// double quote becomes "_", and it is cut to leave room for a staging "~".
std::string splitFileName(const std::string& stereoInput, const char* side) {
    std::string stem = fileNamePart(stripExtension(stereoInput));
    for (char& c : stem) {
        if (c == '"') c = '_';
    }
    const std::string suffix = std::string(side) + ".wav";
    const std::size_t room = kLongestFileName - 1 - suffix.size();
    if (stem.size() > room) stem.resize(room);
    return stem + suffix;
}

RunReport stopped(RunContext& context, RunReport report) {
    context.log.appendLine("Stopped: the files of this run that were not finished have been removed");
    context.log.setProgress(100);
    report.cancelled = true;
    return report;
}

}  // namespace

RunReport runConversion(RunContext& context) {
    ProjectState& state = context.state;
    WindowFields& fields = context.fields;
    RunLog& log = context.log;
    RunReport report;
    ignoreFileSizeSignal();

    log.appendLine("Starting");
    log.appendLine(kBlank);
    log.setProgressRange();
    RunProgress& progress = context.progress;
    progress.operatorsDone = 0.0f;
    progress.operatorsTotal = 0.0f;
    progress.channelProgressEnd = 0.0f;

    // In stereo mode the inputs become the split files, named once the run has its private folder.
    const bool stereoMode = !fields.stereoInput.empty();
    if (!stereoMode && fields.inputFL.empty() && fields.inputFR.empty()) {
        log.appendLine("Missing input files(s) !!!");
        log.setProgress(100);
        report.missingInput = true;
        return report;
    }
    if (allFormulasEmpty(state)) {
        RunReport none = refuse(context, "No formula: all six formulas are empty, so the run has nothing to make");
        none.refused = false;
        none.noFormula = true;
        return none;
    }

    // Checks before the first file is written; each stops the run with one line.
    WindowFields names = fields;
    deriveOutputNames(names);
    const std::string outputFolder = directoryPart(fields.outputPath);
    if (fields.outputPath.empty() || fileNamePart(fields.outputPath).empty()) {
        return refuse(context, "No output file name: give the output path of the channel files");
    }
    const InputCheck inputCheck = checkInputs(fields, stereoMode);
    if (inputCheck.refusal) return refuse(context, *inputCheck.refusal);
    if (auto problem = checkOutputsAreNotInputs(fields, names, stereoMode)) return refuse(context, *problem);
    if (auto problem = checkChannelNamesFit(state, names)) return refuse(context, *problem);
    if (auto problem = checkLowPassProgram(state, "set its path under Config (SOX)")) return refuse(context, *problem);
    PrivateFolder privateFolder;
    if (!privateFolder.create(outputFolder)) {
        const std::string folder = outputFolder.empty() ? std::string("the current folder") : outputFolder;
        return refuse(context, "Cannot write into " + folder + ": " + systemReason(errno));
    }
    OutputLock lock;
    if (!lock.acquire(stripExtension(fields.outputPath))) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            return refuse(context, "Another run is writing " + stripExtension(fields.outputPath) +
                                       "_*.wav now; wait until it has finished");
        }
        return refuse(context, "Cannot write into " + outputFolder + ": " + systemReason(error));
    }
    context.privateFolder = &privateFolder;
    PrivateFolderInContext folderInContext{context};
    // A run that was killed could not clean up; its lock is free now, so its files go.
    for (const std::string& leftover : removeLeftoverFolders(outputFolder)) {
        log.appendLine("Removed the files of a run that ended without cleaning up: " + leftover);
    }
    for (const std::string& note : inputCheck.notes) log.appendLine(note);

    SplitFiles splitFiles;
    if (stereoMode) {
        // The split files are the run's own: in its private folder, never beside
        // the stereo file, whose folder may be read-only or another run's.
        fields.inputFL = privateFolder.file(splitFileName(fields.stereoInput, "_L"));
        fields.inputFR = privateFolder.file(splitFileName(fields.stereoInput, "_R"));
        // A split that fails removes what it made.
        if (!SplitStereo(context, fields.stereoInput, fields.inputFL, fields.inputFR)) {
            if (context.cancelled()) return stopped(context, report);
            // Nothing is evaluated on a split that failed.
            report.failedChannels.push_back("stereo split");
            context.messages.showError("The run did not complete: the stereo split failed");
            log.setProgress(100);
            return report;
        }
        splitFiles.paths = {fields.inputFL, fields.inputFR};
    }

    deriveOutputNames(fields);
    for (const ChannelInfo& channel : kChannels) log.appendLine(fields.*channel.outputName);
    log.appendLine(fields.outAc3_1);
    log.appendLine(fields.outAc3_2);

    std::array<bool, 6> unbalanced{};
    convertAll(context, unbalanced);
    if (auto problem = checkCommandTexts(context)) return refuse(context, *problem);

    ChannelOutcomes outcomes;
    // Before every channel, so that those carried out ahead find its streams made.
    if (runNeedsSeparation(state)) {
        log.appendLine(kSeparator);
        log.appendLine(kBlank);
        outcomes.separation = runSeparation(context);
        if (context.cancelled()) return stopped(context, report);
        if (outcomes.separation == ChannelOutcomes::State::Failed) report.failedChannels.push_back("separation");
    }
    std::optional<ChannelsAhead> ahead(std::in_place, context, outcomes.separation);
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        if (context.cancelled()) return stopped(context, report);
        progress.operatorsDone += static_cast<float>(state.*channel.operatorCount);
        const bool hasFormula = !(state.*channel.formula).empty();
        if (isLoneOperand(state, channel)) {
            // FL' and FR' are settled at clean-up, after the split files have served.
            const bool settledLater =
                channel.outputName == &WindowFields::outFL || channel.outputName == &WindowFields::outFR;
            if (settledLater) continue;
            const bool copied = copyLoneOperand(context, channel, outcomes);
            outcomes.state[i] = copied ? ChannelOutcomes::State::Made : ChannelOutcomes::State::Failed;
            if (!copied) report.failedChannels.push_back(channel.name);
            if (copied) context.tellChannelFinished(i);
            continue;
        }
        log.appendLine(kSeparator);
        log.appendLine(kBlank);
        log.appendLine(channel.label + state.*channel.polish);
        progress.startStretch();
        const std::optional<bool> madeAhead = ahead->finish(i);
        const bool made = madeAhead ? *madeAhead
                                    : evaluatePolish(context, state.*channel.polish, state.*channel.operatorCount,
                                                     channel.tag, &outcomes);
        if (context.cancelled()) return stopped(context, report);
        outcomes.state[i] = made ? ChannelOutcomes::State::Made : ChannelOutcomes::State::Failed;
        if (made) context.tellChannelFinished(i);
        if (hasFormula && !made) {
            log.appendLine("Channel " + std::string(channel.name) +
                           " failed: " + fileNamePart(fields.*channel.outputName) + " was not made");
            report.failedChannels.push_back(channel.name);
        } else if (unbalanced[i]) {
            // Its message was shown; the file is kept, but the run is no success.
            log.appendLine("Channel " + std::string(channel.name) +
                           " counts as failed: the parentheses of its formula do not match");
            report.failedChannels.push_back(channel.name);
        }
    }

    ahead.reset();

    // Clean-up: the two inputs, then the temporary files go with the private folder.
    const InputChannel inputs[] = {{kChannels[0], &WindowFields::inputFL, "FL"},
                                   {kChannels[1], &WindowFields::inputFR, "FR"}};
    // Copies first, while both split files still exist ("FL" as FR's formula).
    std::array<bool, 2> settledHere{};
    for (std::size_t i = 0; i < 2; ++i) {
        const InputChannel& in = inputs[i];
        if (!isLoneOperand(state, in.channel)) continue;
        const bool copied = (stereoMode && keepsSplitFile(state, in)) || copyLoneOperand(context, in.channel, outcomes);
        if (!copied) report.failedChannels.push_back(in.channel.name);
        settledHere[i] = copied;
    }
    if (stereoMode) {
        splitFiles.paths.clear();  // each is removed or handed on here, and said so in the log
        for (std::size_t i = 0; i < 2; ++i) {
            if (disposeOfSplitFile(context, inputs[i])) continue;
            report.failedChannels.push_back(inputs[i].channel.name);
            settledHere[i] = false;
        }
    }
    context.privateFolder = nullptr;
    privateFolder.remove();
    for (std::size_t i = 0; i < 2; ++i) {
        if (settledHere[i]) context.tellChannelFinished(i);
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
