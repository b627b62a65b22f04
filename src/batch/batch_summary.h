#pragma once
// What a batch tells at its end: a table for people, JSON for scripts.

#include <string>
#include <vector>

#include "batch/batch_runner.h"

namespace wexlo {

// One row per input: file, result, time, failed channels; then the counts.
std::string formatBatchTable(const std::vector<BatchRun>& runs);

// {"folder":..., "succeeded":n, ..., "files":[{"input":..., "result":..., ...}]}
std::string formatBatchJson(const BatchPlan& plan, const std::vector<BatchRun>& runs);

// 0 when every input succeeded or was skipped, 1 otherwise.
int batchExitStatus(const std::vector<BatchRun>& runs);

}  // namespace wexlo
