#pragma once
// What follows a run without failures, in this order: the AC3 file of one of
// the two encoders, the 5.1 file, and the report of the six channel files and
// the source. The window and wexlo-run both go through here; each says what
// came of it in its own way.

#include <optional>
#include <string>

#include "join/join_channels.h"
#include "project/run_context.h"
#include "report/report_session.h"
#include "report/upmix_report.h"

namespace wexlo {

struct AfterRunSteps {
    int encoder = 0;                  // 1 or 2: that AC3 encoder; 0: none
    std::optional<std::string> join;  // the 5.1 file to write
    JoinLayout layout = JoinLayout::Side;
    JoinReplace replace = JoinReplace::OwnOnly;
    bool report = false;
};

// The six channel files the fields name, and the source as the user gave it:
// the stereo file, or the two mono files (never the split halves, which the
// run has disposed of); without `withSource`, no source.
UpmixFiles filesToMeasure(const WindowFields& fields, bool withSource);

// Joins the channel files the fields name into `output`: 0 when written, 1
// when not, 128 + N when signal N stopped it.
int joinStep(RunContext& context, const std::string& output, JoinLayout layout, JoinReplace replace);

// Made before the run: with a report among the steps it is told of each
// channel file as the run finishes it (through context.channelFinished, which
// it clears again when it goes), and measures the set on a thread of its own
// once all six are final. A run that fails or is cancelled drops it.
class AfterRun {
public:
    AfterRun(RunContext& context, const AfterRunSteps& steps);
    ~AfterRun();
    AfterRun(const AfterRun&) = delete;
    AfterRun& operator=(const AfterRun&) = delete;

    // Once the run has succeeded: runs the steps and gives the exit status,
    // 0 when all of them did their part (the report: when it could be made),
    // 1 when one did not, 128 + N when signal N stopped the join or the
    // report. A failing step ends the steps there.
    int finish();

    // Whether finish() came to the report; then the report, or why it could
    // not be made.
    bool reportReached() const { return reportReached_; }
    const std::optional<UpmixReport>& report() const { return report_; }
    const std::string& reportError() const { return reportError_; }

private:
    RunContext& context_;
    AfterRunSteps steps_;
    std::optional<ReportSession> session_;
    std::optional<UpmixReport> report_;
    std::string reportError_;
    bool reportReached_ = false;
};

}  // namespace wexlo
