#include "settings/project_commands.h"

#include "settings/project_file.h"

namespace wexlo {

namespace {

// The open and save dialogs of project files.
const FileDialogOptions kProjectFileDialog{"*.wxl", "wxl"};

bool report(const std::optional<FileError>& error, UserMessages& messages) {
    if (error) messages.showFileError(*error);
    return !error;
}

}  // namespace

void newProject(ProjectState& state, WindowFields& fields) { clearForNewProject(state, fields); }

bool openProject(ProjectState& state, WindowFields& fields, UserMessages& messages) {
    // Forgotten first: after a cancel the next save asks for a name.
    state.projectPath.clear();
    std::optional<std::string> chosen = messages.pickOpenFile(kProjectFileDialog);
    if (!chosen) return false;
    state.projectPath = std::move(*chosen);
    return report(readProjectFile(state.projectPath, state, fields), messages);
}

bool saveProject(ProjectState& state, WindowFields& fields, UserMessages& messages) {
    if (state.projectPath.empty()) {
        std::optional<std::string> chosen = messages.pickSaveFile(kProjectFileDialog);
        if (!chosen) return false;
        state.projectPath = std::move(*chosen);
    }
    return report(writeProjectFile(state.projectPath, state, fields), messages);
}

bool saveProjectAs(ProjectState& state, WindowFields& fields, UserMessages& messages) {
    state.projectPath.clear();
    return saveProject(state, fields, messages);
}

void loadSettings(ProjectState& state, WindowFields& fields, UserMessages& messages) {
    // No directory: the file is looked up in the current directory.
    state.settingsPath = "config.ini";
    report(readProjectFile(state.settingsPath, state, fields), messages);
}

}  // namespace wexlo
