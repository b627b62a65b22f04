#pragma once
// The inputs of a run as audio, looked at before the first channel: a file the
// WAV layer cannot read, or two mono files at different sample rates, would
// otherwise surface as six channels of follow-on failures.

#include <optional>
#include <string>

#include "project/project_state.h"

namespace wexlo {

// The line that refuses the run, naming the file and the WAV layer's reason,
// with the system's where the file could not be opened ("Cannot read in.wav:
// Couldn't open file (No such file or directory)"); or none. The inputs are the
// stereo file in stereo mode, otherwise the mono files that are given.
std::optional<std::string> checkInputsReadable(const WindowFields& fields, bool stereoMode);

}  // namespace wexlo
