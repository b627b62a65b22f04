#pragma once
// What a run checks before its first channel, so that it never destroys,
// mixes or fakes a user's audio: inputs that are regular files, outputs that
// are not its own inputs, and a writable output folder. Each check gives the
// one line that says what is wrong, naming the files, or nothing.

#include <optional>
#include <string>
#include <vector>

#include "project/project_state.h"

namespace wexlo {

// The inputs the run will read: the stereo file in stereo mode, otherwise the
// mono files that are given. Each must be a regular file that can be read.
std::optional<std::string> checkInputFiles(const WindowFields& fields, bool stereoMode);

// No channel file of `names` (derived from the output path) may be one of the
// inputs, by any spelling of its path.
std::optional<std::string> checkOutputsAreNotInputs(const WindowFields& fields, const WindowFields& names,
                                                    bool stereoMode);

// Every channel file the formulas make (those of `names`) must have a name
// the file system takes: NAME_MAX bytes at most. Otherwise each channel fails
// on its own, after the split has been made for nothing.
std::optional<std::string> checkChannelNamesFit(const ProjectState& state, const WindowFields& names);

// A formula that low-passes needs SoX: its path must name a program that can
// be started (a bare name is looked up on $PATH). `whatToDo` ends the line:
// where this face of the program lets the user set the path.
std::optional<std::string> checkLowPassProgram(const ProjectState& state, const std::string& whatToDo);

// One line per faulty formula, as the formula check finds it ("the formula
// of FL' "FL*0,5": ..."), in channel order; empty when all six may run. A
// faulty formula would make a wrong channel or fail after the channels
// before it were made.
std::vector<std::string> formulaFaults(const ProjectState& state);

}  // namespace wexlo
