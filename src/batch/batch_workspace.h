#pragma once
// Each run of a batch works in a folder of its own inside the output folder,
// FOLDER/.wexlo-<name>/: a run removes every $temp_*.wav beside its output
// when it ends, so runs side by side in one folder would remove each other's.
// The input is reached through a link in the subfolder in/, where the run also
// splits it, so the input's own folder is never written. What the run made is
// moved into the output folder at its end.

#include <optional>
#include <string>

#include "batch/batch_plan.h"

namespace wexlo {

struct BatchWorkspace {
    std::string folder;
    std::string input;   // what the run reads: the link to the input
    std::string output;  // the output path the run is given: folder/<name>.wav
};

// Makes a fresh workspace for the item (removing one that an interrupted
// batch left behind).
std::optional<BatchWorkspace> prepareWorkspace(const BatchPlan& plan, const BatchItem& item, std::string& error);

// Moves the files the run made into the output folder (its temporary and
// hidden files stay behind) and removes the workspace.
bool collectWorkspace(const BatchPlan& plan, const BatchWorkspace& workspace, std::string& error);

}  // namespace wexlo
