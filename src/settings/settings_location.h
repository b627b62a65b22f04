#pragma once
// Where the settings file lives, and what a first start without one sets.
// The settings file has the project file's format.

#include <optional>
#include <string>

#include "base/user_messages.h"
#include "project/project_state.h"

namespace wexlo {

// What the places depend on, so tests can give their own.
struct SettingsEnvironment {
    std::string currentDirectory;  // "" for the process's own
    std::string xdgConfigHome;     // $XDG_CONFIG_HOME
    std::string home;              // $HOME
    std::string path;              // $PATH
    std::string programDirectory;  // the folder of the running program
};

// The process's environment and the running program's folder.
SettingsEnvironment processSettingsEnvironment();

// $XDG_CONFIG_HOME/wexlo/config.ini, or ~/.config/wexlo/config.ini when that
// is unset or not absolute.
std::string userSettingsPath(const SettingsEnvironment& environment);

// ./config.ini when present, else the user's file when present, else none.
std::optional<std::string> findSettingsFile(const SettingsEnvironment& environment);

// The full path of a bare program name found executable on `path`; none otherwise.
std::optional<std::string> findOnPath(const std::string& name, const std::string& path);

// Why `program` cannot be started, or nothing when it can: it must be set,
// and be a path to an executable file or a bare name found on `path`.
std::optional<std::string> programProblem(const std::string& program, const std::string& path);

// A first start: SoX as "sox" when it is on PATH, the two AC3 programs
// installed beside this one, the first wave editor found on PATH.
void setFirstStartPrograms(ProjectState& state, const SettingsEnvironment& environment);

// Reads the settings file found, or sets the first-start programs when there
// is none (no message then). Read errors of a file that exists are reported,
// and give false.
bool loadSettingsFrom(const SettingsEnvironment& environment, ProjectState& state, WindowFields& fields,
                      UserMessages& messages);

// Writes the formulas, the programs and the AC3 options to the user's
// settings file, creating its folder; the four project paths stay empty,
// since settings are not a project.
std::optional<FileError> saveSettings(const SettingsEnvironment& environment, const ProjectState& state);

}  // namespace wexlo
