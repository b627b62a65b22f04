#pragma once
// The project file, also used as the settings file "config.ini": sixteen lines,
// and two more for the AC3 bit rate and dialogue normalisation when either is set.

#include <optional>
#include <string>

#include "base/file_error.h"
#include "project/project_state.h"

namespace wexlo {

// Reads the sixteen values (the last two empty when the file has only sixteen lines);
// fields read before a failure keep their new values.
std::optional<FileError> readProjectFile(const std::string& path, ProjectState& state, WindowFields& fields);

// Writes the values with CR LF line ends.
std::optional<FileError> writeProjectFile(const std::string& path, const ProjectState& state,
                                          const WindowFields& fields);

}  // namespace wexlo
