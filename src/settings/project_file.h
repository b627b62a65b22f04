#pragma once
// The sixteen-line project file, also used as the settings file "config.ini".

#include <optional>
#include <string>

#include "base/file_error.h"
#include "project/project_state.h"

namespace wexlo {

// Reads the fourteen values; fields read before a failure keep their new values.
std::optional<FileError> readProjectFile(const std::string& path, ProjectState& state, WindowFields& fields);

// Writes the fourteen values with CR LF line ends.
std::optional<FileError> writeProjectFile(const std::string& path, const ProjectState& state,
                                          const WindowFields& fields);

}  // namespace wexlo
