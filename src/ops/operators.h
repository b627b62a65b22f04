#pragma once
// The file-to-file operations behind the formula operators. Each logs one line,
// writes its output under a temporary name beside it and renames it into place
// when complete, and sets the progress bar to stepProgressEnd when it finishes.
// Each returns false, after logging the file and the reason, when it failed.

#include <string>

#include "ops/stream_frame.h"
#include "project/run_context.h"

namespace wexlo {

// The jobs behind them: the log line and the per-block arithmetic, for a
// caller that runs several operators at once without files between them.
StreamJob MixJob(const std::string& firstInput, const std::string& secondInput, const std::string& output);
StreamJob DiffJob(const std::string& firstInput, const std::string& secondInput, const std::string& output);
StreamJob VolumeJob(const std::string& input, const std::string& output, float factor);
StreamJob DelayJob(const std::string& input, const std::string& output, float milliseconds);
StreamJob EchoJob(const std::string& input, const std::string& output, float milliseconds, float decay);
StreamJob ReverbJob(const std::string& input, const std::string& output, float milliseconds, float decay);

bool MixWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
              const std::string& output);
bool DiffWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
               const std::string& output);
bool ScaleVolume(RunContext& context, const std::string& input, const std::string& output, float factor);
bool DelayWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds);
bool EchoWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds,
              float decay);
bool ReverbWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds,
                float decay);

}  // namespace wexlo
