#pragma once
// The named sets of six formulas a project can start from: the defaults
// ("classic") and the one built on the separation streams ("separation").
// The runner's --preset, the window's choice and the defaults all read this
// one table.

#include <array>
#include <span>
#include <string>

#include "project/project_state.h"

namespace wexlo {

struct FormulaSet {
    const char* name;   // as --preset takes it: "classic", "separation"
    const char* label;  // as the window shows it: "Classic", "Separation"
    // In the order of kChannels: FL', FR', FC', LFE', SL', SR'.
    std::array<const char*, 6> formulas;
};

// Every set; the first is the defaults.
std::span<const FormulaSet> formulaSets();

// The set called `name` (exact, as --preset takes it); nullptr for any other name.
const FormulaSet* findFormulaSet(const std::string& name);

// The names of the sets, " or " between them ("classic or separation").
std::string formulaSetNames();

// Puts the set's six formulas into the state.
void applyFormulaSet(const FormulaSet& set, ProjectState& state);

}  // namespace wexlo
