/*
 * Flattens the stored values into one list for ProjectChanges to compare, and derives the name
 * shown in titles.
 */
#include "settings/project_changes.h"

#include "base/paths.h"

namespace wexlo {

// A value that lineFields in project_file.cpp gains belongs here too, or edits to it never count
// as unsaved.
std::vector<std::string> projectValues(const ProjectState& state, const WindowFields& fields) {
    return {fields.stereoInput, fields.inputFL,   fields.inputFR,   fields.outputPath, state.formulaFL, state.formulaFR,
            state.formulaFC,    state.formulaLFE, state.formulaSL,  state.formulaSR,   state.ac3Path1,  state.ac3Path2,
            state.editPath,     state.soxPath,    state.ac3BitRate, state.dialNorm};
}

std::string projectTitleName(const ProjectState& state) {
    return state.projectPath.empty() ? "Untitled" : fileNamePart(state.projectPath);
}

}  // namespace wexlo
