#pragma once
// The File menu commands and the start-up load of the settings file.
// Errors are reported through UserMessages::showFileError; the window refreshes
// its four path fields after each of these.

#include "base/user_messages.h"
#include "project/project_state.h"

namespace wexlo {

void newProject(ProjectState& state, WindowFields& fields);
// Each true when the file was read or written.
bool openProject(ProjectState& state, WindowFields& fields, UserMessages& messages);
bool saveProject(ProjectState& state, WindowFields& fields, UserMessages& messages);
bool saveProjectAs(ProjectState& state, WindowFields& fields, UserMessages& messages);
// Reads "config.ini" from the current directory.
void loadSettings(ProjectState& state, WindowFields& fields, UserMessages& messages);

}  // namespace wexlo
