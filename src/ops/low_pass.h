#pragma once

#include <string>

#include "project/run_context.h"

namespace wexlo {

// How SoX gets the samples. Files: it reads the input file and writes the
// output file. Streams: it reads raw samples on its standard input and writes
// them on its standard output, which this side reads from and writes to the
// WAV files, so that files of any length go through whole (SoX reads a
// header past 4 GiB only in part). The two give the same samples.
enum class LowPassRoute { Automatic, Files, Streams };

// A path as SoX's command line names it: absolute, as SoX reads "-" as
// standard input, "-n" as a null file and a leading "|" as a pipe to run, and
// an absolute path never starts with any of them.
std::string soxFilePath(const std::string& path);

// The "~" operator: has SoX low-pass filter the input into the output.
// Returns false, after logging why, when SoX failed or left no valid output.
// Automatic takes the streams for inputs in an RF64 header and for inputs or
// outputs too long for a plain one, the files otherwise. Either way the log
// shows the command line with the two files.
bool LowPassWave(RunContext& context, const std::string& input, const std::string& output, const std::string& cutOff,
                 LowPassRoute route = LowPassRoute::Automatic);

}  // namespace wexlo
