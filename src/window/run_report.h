#pragma once
// The report of a run that made all six channel files: measured on the
// run's own worker thread, from the names the run derived and its source.

#include <optional>

#include "project/run_context.h"
#include "report/upmix_report.h"

namespace wexlo {

// Measures the channel files and the source; when that fails, logs one line
// saying why and gives nothing.
std::optional<UpmixReport> measureRunReport(RunContext& context);

}  // namespace wexlo
