#include "project/formula_sets.h"

#include "project/channels.h"

namespace wexlo {
namespace {

constexpr FormulaSet kFormulaSets[] = {
    {"classic", "Classic", {"FL-(FL+FR)*0.7", "FR-(FL+FR)*0.7", "FL+FR", "FC'~120", "(FL-FR)^0.08", "(FR-FL)^0.08"}},
    // The fronts keep each side's direct sound, the centre takes what both
    // carry alike (raised by 3 dB, as it came from two speakers), the LFE the
    // low band, and the surrounds the ambience 15 ms late, as matrix decoders
    // delay them, so that the fronts lead.
    {"separation", "Separation", {"DL", "DR", "CE*1.41", "LO", "AL^15", "AR^15"}},
};

}  // namespace

std::span<const FormulaSet> formulaSets() { return kFormulaSets; }

const FormulaSet* findFormulaSet(const std::string& name) {
    for (const FormulaSet& set : kFormulaSets) {
        if (name == set.name) return &set;
    }
    return nullptr;
}

std::string formulaSetNames() {
    std::string names;
    for (const FormulaSet& set : kFormulaSets) names += (names.empty() ? "" : " or ") + std::string(set.name);
    return names;
}

void applyFormulaSet(const FormulaSet& set, ProjectState& state) {
    for (std::size_t i = 0; i < kChannels.size(); ++i) state.*kChannels[i].formula = set.formulas[i];
}

}  // namespace wexlo
