#pragma once
// The separation of two mono WAV files into the six stream files, in one
// reading of the inputs, for a run whose formulas name the streams.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "separation/separator.h"

namespace wexlo {
class CancelToken;
}

namespace wexlo::separation {

struct SeparationFiles {
    std::string left;   // FL: a mono WAV file
    std::string right;  // FR: a mono WAV file of the same rate
    // One output per stream, in the order of Stream (CE, DL, DR, AL, AR, LO).
    std::array<std::string, kStreamCount> outputs;
};

struct SeparationResult {
    bool ok = false;
    std::string error;  // what failed, naming the file, when !ok
};

// Writes the six outputs as mono 32-bit float WAV files at the inputs' rate,
// as long as the longer input (the shorter counts as silence past its end).
// Float keeps FL = DL + CE + AL to within float rounding in the files, as in
// memory; the run's own outputs are quantised later, like any intermediate.
// progress, when given, receives the share done (0 to 1) after each block;
// a cancel token that is set stops the work. On any failure or cancellation the
// outputs written so far are removed.
SeparationResult WriteSeparation(const SeparationFiles& files, const CancelToken* cancel = nullptr,
                                 const std::function<void(double)>& progress = {});

// The log line of the analysis, in the form the operators use:
// "CE, DL, DR, AL, AR, LO = Separation(in_L.wav, in_R.wav)" with the file names.
std::string SeparationLogLine(const SeparationFiles& files);

}  // namespace wexlo::separation
