/*
 * Has a set measured while the run makes it: the start names the source and hooks a session to the
 * run, the finish collects the report or logs the reason.
 */
#include "window/run_report.h"

namespace wexlo {

std::unique_ptr<ReportSession> startRunReport(RunContext& context) {
    const WindowFields& fields = context.fields;
    UpmixFiles source;
    // A stereo input wins over whatever FL and FR hold.
    if (!fields.stereoInput.empty()) {
        source.sourceStereo = fields.stereoInput;
    } else {
        source.sourceLeft = fields.inputFL;
        source.sourceRight = fields.inputFR;
    }
    auto session = std::make_unique<ReportSession>(source);
    // A bare pointer suffices: returning the unique_ptr moves ownership, not the session itself.
    context.channelFinished = [measuring = session.get()](std::size_t channel, const std::string& path) {
        measuring->channelFinished(channel, path);
    };
    return session;
}

std::optional<UpmixReport> finishRunReport(RunContext& context, ReportSession& session) {
    std::string error;
    std::optional<UpmixReport> report = session.finish(error);
    if (!report) context.log.appendLine("The report could not be measured: " + error);
    return report;
}

}  // namespace wexlo
