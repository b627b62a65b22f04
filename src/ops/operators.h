#pragma once
// The file-to-file operations behind the formula operators. Each logs one line,
// writes its output under a temporary name beside it and renames it into place
// when complete, and sets the progress bar to stepProgressEnd when it finishes.
// Each returns false, after logging the file and the reason, when it failed.

#include <string>

#include "project/run_context.h"

namespace wexlo {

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
