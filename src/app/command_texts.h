#pragma once
// Every value a run will put into a command line, looked at once its formulas
// are converted and before its first channel: a value with a double quote
// cannot be quoted, and finding it only when SoX's command is built would
// cost the channels made before it.

#include <optional>
#include <string>

#include "project/run_context.h"

namespace wexlo {

// The refusal, in the words a command that meets such a value logs, or none.
// The values are SoX's path, its input and output files and cut-offs when a
// formula uses the low-pass; the source and target of each lone operand's copy
// and of a split file handed on as a channel file.
std::optional<std::string> checkCommandTexts(const RunContext& context);

}  // namespace wexlo
