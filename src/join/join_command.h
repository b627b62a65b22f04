#pragma once
// The "5.1 file" command: joins the six channel files the last run derived
// (outFL ... outSR) into one file, logging what it did like the AC3 commands.

#include <optional>
#include <string>

#include "base/user_messages.h"

#include "join/join_channels.h"
#include "project/run_context.h"

namespace wexlo {

// The name the command offers for the 5.1 file: the channel files' base with ".wav".
std::string defaultJoinName(const WindowFields& fields);

// Asks for the name of the 5.1 file with the save picker, offering
// defaultJoinName in the output's folder. Nothing (no picker) before a run
// has derived the channel names; an empty optional also when cancelled.
std::optional<std::string> pickJoinOutput(const WindowFields& fields, UserMessages& messages);

// Does nothing (no log line) before a run has derived the channel names, like
// the AC3 commands. Otherwise logs one line naming the output, its layout and
// format and the six files, then any notes, or on failure one more line that
// says why ("Cannot make the 5.1 file: ..."). True when the file was written.
// A file at `output` that no join made is replaced only with JoinReplace::Any
// (the window asks first, with joinMayReplace from join_mark.h).
bool joinChannelFiles(RunContext& context, const std::string& output, JoinLayout layout,
                      JoinReplace replace = JoinReplace::OwnOnly);

}  // namespace wexlo
