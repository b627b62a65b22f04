#pragma once
// Whether the project has changes that are not in its file: the values a
// project file stores, as last loaded or saved, against the current ones.

#include <string>
#include <vector>

#include "project/project_state.h"

namespace wexlo {

// The values a project file stores, in a fixed order.
std::vector<std::string> projectValues(const ProjectState& state, const WindowFields& fields);

class ProjectChanges {
public:
    // The current values are now the saved ones (after open, save, new, start-up).
    void markSaved(const ProjectState& state, const WindowFields& fields) { saved_ = projectValues(state, fields); }
    bool unsaved(const ProjectState& state, const WindowFields& fields) const {
        return projectValues(state, fields) != saved_;
    }

private:
    std::vector<std::string> saved_;
};

// The project's file name for a title ("concert.wxl"), "Untitled" when it has none.
std::string projectTitleName(const ProjectState& state);

}  // namespace wexlo
