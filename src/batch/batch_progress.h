#pragma once
// The one line that shows how far a batch has come.

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_runner.h"

namespace wexlo {

struct BatchProgress {
    std::size_t filesDone = 0;  // ended, skipped included
    std::size_t files = 0;
    double audioDone = 0.0;  // seconds of input audio
    double audio = 0.0;
    std::optional<double> secondsLeft;  // none until a run has ended
};

// The rate so far is the audio of the runs that have ended over the time
// since the batch started; what is left goes at that rate. Skipped inputs
// count as done but not toward the rate.
BatchProgress measureBatchProgress(const std::vector<BatchRun>& runs, double elapsedSeconds);

// "[#####-----] 3/20 files, 3:00 of 20:00 audio, 4:10 left"
std::string formatBatchProgress(const BatchProgress& progress, int barWidth = 20);

// 75 -> "1:15", 3725 -> "1:02:05".
std::string formatDuration(double seconds);

}  // namespace wexlo
