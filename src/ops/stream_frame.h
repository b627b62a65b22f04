#pragma once
// The frame every audio operator shares: log, open inputs, set up, create the
// output under a temporary name, stream blocks, close, rename into place, and
// move the progress bar. An operator supplies only its per-block arithmetic.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/replace_file.h"
#include "project/run_context.h"
#include "wav/wave_file.h"

namespace wexlo {

// Samples handed through the frame in one block.
inline constexpr std::size_t kBlockSamples = 16384;

// Opens an input; on failure logs the file and the WAV layer's reason.
bool openLoggedInput(RunContext& context, WaveFile& file, const std::string& path);

// An output written under a temporary name beside its final name, so that an
// input of the same name is read intact and a failure never leaves a
// half-written file under the final name.
class StagedOutput {
public:
    StagedOutput(RunContext& context, std::string path);
    ~StagedOutput();  // removes the temporary file unless committed
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Takes the format of `format` (and a channel count, when given) and creates the file.
    bool create(const WaveFile& format, std::optional<std::uint16_t> channels = std::nullopt);
    bool write(const float* values, std::size_t count);
    // Closes the file and renames it to its final name.
    bool commit();

private:
    bool fail(const std::string& reason);

    RunContext& context_;
    std::string path_;
    ReplaceFile replace_;  // declared before file_: the file closes before its staging name is removed
    WaveFile file_;
};

struct Block {
    const float* first;   // samples of the first input
    const float* second;  // samples of the second input, or nullptr
    float* out;
    std::size_t count;
};

struct StreamJob {
    std::string logLine;
    std::string firstInput;
    std::optional<std::string> secondInput;
    std::string output;
    // Called once the inputs are open, with the first input and the number of
    // samples to be written; returns an error text when the operator cannot run.
    std::function<std::optional<std::string>(const WaveFile& first, std::uint32_t count)> setUp;
    std::function<void(const Block&)> process;
};

bool streamOperation(RunContext& context, const StreamJob& job);

// "%.2f" of a single-precision value widened to double, whatever the process locale.
std::string formatFixed2(float value);

}  // namespace wexlo
