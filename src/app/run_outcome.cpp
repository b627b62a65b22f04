/*
 * Condenses a finished run into one message: the report says whether it failed and what was not
 * made, and the watch supplies the causes in the order they were noted. The cause is picked from
 * the most specific source down: a refusal, no input set, an input that is gone, the first noted
 * cause, then a pointer to the log. A wrapper runs the conversion and puts the user's paths back.
 */
#include "app/run_outcome.h"

#include <sys/stat.h>

#include <vector>

namespace wexlo {
namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The summary the run itself raises at its end: the list below says the same.
std::string runSummaryText(const RunReport& report) {
    std::string list;
    for (const std::string& name : report.failedChannels) list += (list.empty() ? "" : ", ") + name;
    return "The run did not complete: " + list;
}

}  // namespace

std::string RunOutcome::text() const {
    std::string text = cause;
    if (!channels.empty()) {
        std::string list;
        for (const std::string& name : channels) list += (list.empty() ? "" : ", ") + name;
        text += "\n\nNot made: " + list;
    }
    return text;
}

RunOutcome describeRun(const RunReport& report, const RunWatch& watch, const WindowFields& userFields) {
    RunOutcome outcome;
    // A noted cause makes the run a failure even if the report succeeded, for instance when an
    // error box was raised but no channel failed.
    outcome.failed = !report.succeeded() || !watch.causes().empty();
    if (!outcome.failed) return outcome;
    outcome.channels = report.failedChannels;
    outcome.firstFailureLine = watch.firstFailureLine();

    if (report.refusal) {
        outcome.cause = *report.refusal;
        return outcome;
    }
    if (report.missingInput) {
        outcome.cause = "No input file is set: choose a stereo file, or the FL and FR files";
        return outcome;
    }
    // A missing input explains everything after it.
    const bool stereo = !userFields.stereoInput.empty();
    // A vector, not a list chosen by ?:, whose elements would end with the expression.
    const std::vector<const std::string*> inputs =
        stereo ? std::vector<const std::string*>{&userFields.stereoInput}
               : std::vector<const std::string*>{&userFields.inputFL, &userFields.inputFR};
    for (const std::string* input : inputs) {
        if (!input->empty() && !exists(*input)) {
            outcome.cause = "Input file not found: " + *input;
            return outcome;
        }
    }
    const std::string summary = runSummaryText(report);
    for (const std::string& cause : watch.causes()) {
        // Exact comparison: the text built above must match the run's own summary to the letter,
        // such as "The run did not complete: FL, FR", or that summary could be shown as the cause.
        if (cause == summary) continue;
        outcome.cause = cause;
        return outcome;
    }
    outcome.cause = "See the log for what failed";
    return outcome;
}

RunReport runKeepingUserPaths(RunContext& context) {
    WindowFields& fields = context.fields;
    // A copy, not a reference: `fields` is the very object the run changes.
    const WindowFields user = fields;
    RunReport report = runConversion(context);
    fields.stereoInput = user.stereoInput;
    fields.inputFL = user.inputFL;
    fields.inputFR = user.inputFR;
    fields.outputPath = user.outputPath;
    return report;
}

}  // namespace wexlo
