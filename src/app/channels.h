/*
 * Lets one loop serve every channel: a row holds pointers to members, which callers apply to their
 * own ProjectState or WindowFields, as in state.*channel.formula, so the table keeps no run data.
 */
#pragma once
// The six channels in run order, with the fields and texts that belong to each.

#include <array>
#include <string>

#include "app/project_state.h"

namespace wexlo {

struct ChannelInfo {
    const char* name;  // "FL", "FR", ...
    std::string ProjectState::*formula;
    std::string ProjectState::*polish;
    // A float, so progress divides without truncation: 3 of 8 operators gives 37.5.
    float ProjectState::*operatorCount;
    std::string WindowFields::*outputName;
    const char* tag;    // "_FL", ...
    const char* label;  // "Polish Notation [FL] = ", ...
};

// Row numbers matter: the run takes rows 0 and 1 as the channels fed by the two inputs, and work
// done ahead may read only files of lower rows.
inline const std::array<ChannelInfo, 6> kChannels{{
    {"FL", &ProjectState::formulaFL, &ProjectState::polishFL, &ProjectState::operatorCountFL,
     &WindowFields::outFL, "_FL", "Polish Notation [FL] = "},
    {"FR", &ProjectState::formulaFR, &ProjectState::polishFR, &ProjectState::operatorCountFR,
     &WindowFields::outFR, "_FR", "Polish Notation [FR] = "},
    {"FC", &ProjectState::formulaFC, &ProjectState::polishFC, &ProjectState::operatorCountFC,
     &WindowFields::outFC, "_FC", "Polish Notation  [C] = "},
    {"LFE", &ProjectState::formulaLFE, &ProjectState::polishLFE, &ProjectState::operatorCountLFE,
     &WindowFields::outLFE, "_LFE", "Polish Notation [LFE] = "},
    {"SL", &ProjectState::formulaSL, &ProjectState::polishSL, &ProjectState::operatorCountSL,
     &WindowFields::outSL, "_SL", "Polish Notation [SL] = "},
    {"SR", &ProjectState::formulaSR, &ProjectState::polishSR, &ProjectState::operatorCountSR,
     &WindowFields::outSR, "_SR", "Polish Notation [SR] = "},
}};

}  // namespace wexlo
