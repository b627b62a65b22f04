#pragma once
// The frame every audio operator shares: log, open inputs, set up, create the
// output under a temporary name, stream blocks, close, rename into place, and
// move the progress bar (the blocks go through StreamGraph, the same path as
// several operators at once). An operator supplies only its per-block arithmetic.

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

// Opens an input, which must be a regular file; on failure gives the log line
// that names the file and the reason.
std::optional<std::string> openInput(WaveFile& file, const std::string& path);
// The same, logging that line.
bool openLoggedInput(RunContext& context, WaveFile& file, const std::string& path);

// The WAV layer's last error, then the system's reason when `error` is not 0.
std::string reasonOf(const WaveFile& file, int error);

enum class OutputMode {
    Replace,    // staged (in the run's private folder, or beside) and renamed over the final name
    CreateNew,  // created under the final name, which must not exist yet: the split files
};

// An output written under a temporary name and renamed to its final name when
// complete, so that an input of the same name is read intact and a failure
// never leaves a half-written file under the final name. In CreateNew mode it
// is written at its final name, which it never takes from an existing file.
class StagedOutput {
public:
    StagedOutput(RunContext& context, std::string path, OutputMode mode = OutputMode::Replace);
    ~StagedOutput();  // removes the unfinished file unless committed
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Takes the format of `format` (and a channel count, when given) and creates the file.
    bool create(const WaveFile& format, std::optional<std::uint16_t> channels = std::nullopt);
    // The same for an output whose samples come from no open file: what an
    // input of `format` would give.
    bool create(const WaveFormat& format);
    bool write(const float* values, std::size_t count);
    // Closes the file and renames it to its final name.
    bool commit();

private:
    bool fail(const std::string& reason);
    bool createFile();

    RunContext& context_;
    std::string path_;
    OutputMode mode_;
    bool createdNew_ = false;
    bool committed_ = false;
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
    // Called once the inputs are open, with the first input's sample rate and the
    // number of samples to be written; returns an error text when the operator cannot run.
    std::function<std::optional<std::string>(std::uint32_t sampleRate, std::uint64_t count)> setUp;
    std::function<void(const Block&)> process;
};

// Logs the job's line, then carries it out from its operand files into its
// output file (through StreamGraph), setting the progress range once the
// files are open and the bar to stepProgressEnd when it is done.
bool streamOperation(RunContext& context, StreamJob job);

// "%.2f" of a single-precision value widened to double, whatever the process locale.
std::string formatFixed2(float value);

}  // namespace wexlo
