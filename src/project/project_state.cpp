/*
 * Fills, empties and derives the text fields of a project, working directly on the caller's
 * ProjectState and WindowFields. The derived names depend on outputPath, so deriveOutputNames has
 * to run again after that path changes.
 */
#include "project/project_state.h"

#include "project/channels.h"
#include "project/formula_sets.h"

#include "base/paths.h"

namespace wexlo {

void setDefaultFormulas(ProjectState& state) {
    // A single formula that is set keeps the other five empty, so a partly filled project is not
    // mixed with defaults.
    if (!state.formulaFL.empty() || !state.formulaFR.empty() || !state.formulaFC.empty() || !state.formulaLFE.empty() ||
        !state.formulaSL.empty() || !state.formulaSR.empty()) {
        return;
    }
    applyFormulaSet(formulaSets().front(), state);
}

void clearForNewProject(ProjectState& state, WindowFields& fields) {
    // With all six formulas emptied here, a following setDefaultFormulas will fill them.
    for (std::string* text :
         {&state.formulaFL, &state.formulaFR, &state.formulaFC, &state.formulaLFE, &state.formulaSL, &state.formulaSR,
          &state.ac3Path1, &state.ac3Path2, &state.editPath, &state.soxPath, &state.ac3BitRate, &state.dialNorm,
          &fields.stereoInput, &fields.inputFL, &fields.inputFR, &fields.outputPath}) {
        text->clear();
    }
}

void deriveOutputNames(WindowFields& fields) {
    const std::string base = stripExtension(fields.outputPath);
    // For "film.wav" the tag "_FL" gives "film_FL.wav", and base gives "film.ac3" and "film.mux".
    for (const ChannelInfo& channel : kChannels)
        fields.*channel.outputName = channelFileFor(fields.outputPath, channel.tag);
    fields.outAc3_1 = base + ".ac3";
    fields.outAc3_2 = base + ".ac3";
    fields.outMux = base + ".mux";
}

std::string channelFileFor(const std::string& outputPath, const std::string& channelTag) {
    return stripExtension(outputPath) + channelTag + ".wav";
}

}  // namespace wexlo
