#pragma once
// Conversion of one formula to Polish (postfix) text.

#include <string>

#include "base/user_messages.h"
#include "project/project_state.h"

namespace wexlo {

// Leaves the Polish text in state.parsedPolish and the operator count in
// state.parsedOperatorCount, and adds that count to state.operatorsTotal.
// Parenthesis faults are shown through messages; the conversion always
// completes. Returns false when it showed such a message.
bool convertToPolish(ProjectState& state, UserMessages& messages, const std::string& formula);

// A formula as a message quotes it: whole up to 200 characters, otherwise its
// first 200 and how long it is.
std::string formulaForMessage(const std::string& formula);

}  // namespace wexlo
