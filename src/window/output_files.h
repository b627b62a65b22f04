#pragma once
// The files of the Output field that the window's commands act on and may
// replace: the six channel files and the AC3 file named after it.

#include <string>
#include <vector>

#include "project/project_state.h"

namespace wexlo {

// The six channel files named after fields.outputPath, in set order (FL FR FC LFE SL SR).
std::vector<std::string> channelFilesOf(const WindowFields& fields);
// The AC3 file named after fields.outputPath.
std::string ac3FileOf(const WindowFields& fields);

std::vector<std::string> existingOf(const std::vector<std::string>& paths);
std::vector<std::string> missingOf(const std::vector<std::string>& paths);

// The box when a command's files are not there: which, and that a run makes them.
std::string missingFilesText(const std::vector<std::string>& missing);
// The question before files that exist are replaced.
std::string replaceQuestionText(const std::vector<std::string>& existing);

}  // namespace wexlo
