/*
 * Turns the optional steps after a run into one exit status, all working on the caller's
 * RunContext. The constructor hooks a report session into the context before the run, finish()
 * then takes the steps in order and stops at the first failure, and the destructor unhooks the
 * session.
 */
#include "app/after_run.h"

#include <csignal>

#include "encoders/encoder_commands.h"
#include "join/join_command.h"

namespace wexlo {

UpmixFiles filesToMeasure(const WindowFields& fields, bool withSource) {
    UpmixFiles files;
    files.channels = {fields.outFL, fields.outFR, fields.outFC, fields.outLFE, fields.outSL, fields.outSR};
    if (!withSource) return files;
    // A stereo path wins: when it is set, the mono paths are ignored.
    if (!fields.stereoInput.empty()) {
        files.sourceStereo = fields.stereoInput;
    } else {
        files.sourceLeft = fields.inputFL;
        files.sourceRight = fields.inputFR;
    }
    return files;
}

namespace {

// 128 + N for signal N; a cancel from the window counts as SIGINT.
int stoppedStatus(const RunContext& context) {
    const int signal = context.cancel->signal();
    // SIGTERM (15) gives 143; a signal() of 0 gives 128 + 2 = 130.
    return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace

int joinStep(RunContext& context, const std::string& output, JoinLayout layout, JoinReplace replace) {
    if (context.fields.outFL.empty() && context.fields.outFR.empty()) {
        context.log.appendLine("--join needs the output path (-o) its channel files are named after");
        return 1;
    }
    if (joinChannelFiles(context, output, layout, replace)) return 0;
    // Cancellation matters only after a failure: a join that still succeeded has returned 0 above.
    return context.cancelled() ? stoppedStatus(context) : 1;
}

AfterRun::AfterRun(RunContext& context, const AfterRunSteps& steps) : context_(context), steps_(steps) {
    if (!steps_.report) return;
    // The channels' paths come with channelFinished: a channel never told of is not this run's.
    session_.emplace(filesToMeasure(context.fields, true), context.cancel);
    // The lambda captures this, so it must not outlive the object; the destructor clears it before
    // session_ is destroyed.
    context_.channelFinished = [this](std::size_t channel, const std::string& path) {
        session_->channelFinished(channel, path);
    };
}

AfterRun::~AfterRun() {
    if (session_) context_.channelFinished = nullptr;
}

int AfterRun::finish() {
    if (steps_.encoder == 1 && !encodeSurcode(context_)) return 1;
    if (steps_.encoder == 2 && !encodeBeSw(context_)) return 1;
    if (steps_.join) {
        if (const int status = joinStep(context_, *steps_.join, steps_.layout, steps_.replace); status != 0)
            return status;
    }
    if (!session_) return 0;
    // Set before the result is known, so a failed report also counts as reached.
    reportReached_ = true;
    report_ = session_->finish(reportError_);
    if (report_) return 0;
    return context_.cancelled() ? stoppedStatus(context_) : 1;
}

}  // namespace wexlo
