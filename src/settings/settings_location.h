#pragma once
// Where the settings file lives, and what a first start without one sets.
// The settings file has the project file's format.

#include <optional>
#include <string>

#include "base/program_search.h"  // findOnPath, for the first start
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
