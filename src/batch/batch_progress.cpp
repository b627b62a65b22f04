/*
 * Sums the files and input seconds of a batch in one pass over its runs, estimates the time left,
 * and renders the outcome as text. measureBatchProgress makes the numbers; formatBatchProgress
 * turns them into a bar, counts and durations through formatDuration. Nothing is kept between
 * calls, so a measurement rests only on the runs and elapsed time given.
 */
#include "batch/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace wexlo {

BatchProgress measureBatchProgress(const std::vector<BatchRun>& runs, double elapsedSeconds) {
    BatchProgress progress;
    double ranAudio = 0.0;
    double audioToRun = 0.0;
    for (const BatchRun& run : runs) {
        ++progress.files;
        progress.audio += run.item.seconds;
        const bool ended = run.result != BatchResult::Waiting && run.result != BatchResult::Running;
        if (ended) {
            ++progress.filesDone;
            progress.audioDone += run.item.seconds;
            if (run.result != BatchResult::Skipped) ranAudio += run.item.seconds;
        } else {
            audioToRun += run.item.seconds;
        }
    }
    // With 600 s of audio run in 300 s and 1200 s still to run, this gives 1200 * 300 / 600 = 600
    // s. A running input counts whole until it ends.
    if (ranAudio > 0.0 && elapsedSeconds > 0.0)
        progress.secondsLeft = audioToRun * elapsedSeconds / ranAudio;
    else if (audioToRun == 0.0)
        progress.secondsLeft = 0.0;
    return progress;
}

std::string formatDuration(double seconds) {
    // Rounded before the form is chosen, so 3599.6 gives "1:00:00" and not "59:60".
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string formatBatchProgress(const BatchProgress& progress, int barWidth) {
    // When no input has a known length the bar goes by files; a batch without files shows as full.
    const double share = progress.audio > 0.0 ? progress.audioDone / progress.audio
                         : progress.files > 0
                             ? static_cast<double>(progress.filesDone) / static_cast<double>(progress.files)
                             : 1.0;
    const auto filled = static_cast<std::size_t>(std::floor(share * barWidth));
    std::string line = "[" + std::string(filled, '#') + std::string(static_cast<std::size_t>(barWidth) - filled, '-') +
                       "] " + std::to_string(progress.filesDone) + "/" + std::to_string(progress.files) + " files, " +
                       formatDuration(progress.audioDone) + " of " + formatDuration(progress.audio) + " audio, ";
    line += progress.secondsLeft ? formatDuration(*progress.secondsLeft) + " left" : std::string("time left unknown");
    return line;
}

}  // namespace wexlo
