#pragma once
// The operand table: which file an operand name of a formula stands for.

#include <optional>
#include <string>

#include "project/project_state.h"

namespace wexlo {

// The file for "FL", "FR" and the primed channel names; none for any other
// name or a number. Names are case-sensitive.
std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields);

}  // namespace wexlo
