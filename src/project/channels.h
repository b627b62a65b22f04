#pragma once
// The six channels in run order, with the fields, names and texts that belong
// to each: every fact about a channel lives in this one table.

#include <array>
#include <string>

#include "project/project_state.h"

namespace wexlo {

struct ChannelInfo {
    const char* name;    // "FL", "FR", ...
    const char* primed;  // the operand that names the channel's file in a formula: "FL'", ...
    std::string ProjectState::*formula;
    std::string ProjectState::*polish;
    int ProjectState::*operatorCount;
    std::string WindowFields::*outputName;
    const char* tag;    // "_FL", ...
    const char* label;  // "Polish Notation [FL] = ", ...
};

inline const std::array<ChannelInfo, 6> kChannels{{
    {"FL", "FL'", &ProjectState::formulaFL, &ProjectState::polishFL, &ProjectState::operatorCountFL,
     &WindowFields::outFL, "_FL", "Polish Notation [FL] = "},
    {"FR", "FR'", &ProjectState::formulaFR, &ProjectState::polishFR, &ProjectState::operatorCountFR,
     &WindowFields::outFR, "_FR", "Polish Notation [FR] = "},
    {"FC", "FC'", &ProjectState::formulaFC, &ProjectState::polishFC, &ProjectState::operatorCountFC,
     &WindowFields::outFC, "_FC", "Polish Notation  [C] = "},
    {"LFE", "LFE'", &ProjectState::formulaLFE, &ProjectState::polishLFE, &ProjectState::operatorCountLFE,
     &WindowFields::outLFE, "_LFE", "Polish Notation [LFE] = "},
    {"SL", "SL'", &ProjectState::formulaSL, &ProjectState::polishSL, &ProjectState::operatorCountSL,
     &WindowFields::outSL, "_SL", "Polish Notation [SL] = "},
    {"SR", "SR'", &ProjectState::formulaSR, &ProjectState::polishSR, &ProjectState::operatorCountSR,
     &WindowFields::outSR, "_SR", "Polish Notation [SR] = "},
}};

}  // namespace wexlo
