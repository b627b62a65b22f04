#pragma once

#include "project/channels.h"
#include "project/project_state.h"

namespace wexlo {

// A formula that is one operand written bare: its Polish form is the operand
// and one blank. Its channel file is a copy of that operand's file.
inline bool isLoneOperand(const ProjectState& state, const ChannelInfo& channel) {
    return state.*channel.formula + " " == state.*channel.polish;
}

}  // namespace wexlo
