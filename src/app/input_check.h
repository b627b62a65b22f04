#pragma once
// The inputs of a run as audio, looked at before the first channel: a file the
// WAV layer cannot read, one with the wrong number of channels, one without
// samples, or two mono files at different sample rates would otherwise surface
// as six channels of follow-on failures, or as a wrong result called success.

#include <optional>
#include <string>
#include <vector>

#include "project/project_state.h"

namespace wexlo {

struct InputCheck {
    // The line that refuses the run, naming the file and what is wrong with it,
    // with the WAV layer's or the system's reason where the file could not be
    // opened ("Cannot read in.wav: Couldn't open file (No such file or directory)").
    std::optional<std::string> refusal;
    // Lines for the log about inputs the run takes as they are: a file that
    // ends before its header says ("x.wav ends after 44913 of 48000 frames"),
    // float samples that are not finite and are read as silence.
    std::vector<std::string> notes;
};

// The inputs are the stereo file in stereo mode (one or two channels; a third
// would be dropped unseen), otherwise the mono files that are given (a stereo
// file there would be read as one channel of interleaved samples).
InputCheck checkInputs(const WindowFields& fields, bool stereoMode);

}  // namespace wexlo
