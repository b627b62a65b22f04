#pragma once
// The report of a run that made all six channel files: its session starts
// before the run, on the run's own worker thread, and measures each file as
// the run finishes it; the report is made once the run has succeeded.

#include <memory>
#include <optional>

#include "project/run_context.h"
#include "report/report_session.h"
#include "report/upmix_report.h"

namespace wexlo {

// The session for a run with `context`'s source; the run tells it of each
// channel file through `context.channelFinished`, which must be cleared
// before the session goes.
std::unique_ptr<ReportSession> startRunReport(RunContext& context);

// The report once the run has succeeded; when it cannot be made, logs one
// line saying why and gives nothing.
std::optional<UpmixReport> finishRunReport(RunContext& context, ReportSession& session);

}  // namespace wexlo
