/*
 * Reads two mono WAV files block by block, runs them in step through one Separator and writes each
 * of its streams to a file of its own. The inputs and the output paths are checked before the
 * first output is created, because creating one empties what stood there. After that, a failure or
 * a cancellation goes through removeOutputs before the function returns.
 */
#include "separation/separation_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/file_checks.h"
#include "base/interrupts.h"
#include "base/paths.h"
#include "wav/wave_file.h"

namespace wexlo::separation {
namespace {

// Also the interval at which cancellation is looked at and progress told: 65536 frames are about
// 1.4 s of sound at 48 kHz.
constexpr std::size_t kBlockFrames = 1 << 16;

// The file's own text and, when the system gave one (a full disk, the
// file-size limit), the system's reason, as the run's other writers say it.
// errno is cleared before each call whose failure this describes.
std::string failure(const std::string& path, const WaveFile& file, int error) {
    // error was copied from errno at the call, so the string work here cannot change it.
    const char* text = file.LastError();
    std::string reason = path + ": " + (text ? text : "failed");
    if (error != 0) reason += ": " + systemReason(error);
    return reason;
}

}  // namespace

std::string SeparationLogLine(const SeparationFiles& files) {
    std::string names;
    for (std::size_t s = 0; s < kStreamCount; ++s) names += (s ? ", " : "") + std::string(kStreamNames[s]);
    return names + " = Separation(" + fileNamePart(files.left) + ", " + fileNamePart(files.right) + ")";
}

SeparationResult WriteSeparation(const SeparationFiles& files, const CancelToken* cancel,
                                 const std::function<void(double)>& progress) {
    SeparationResult result;
    std::array<WaveFile, 2> inputs;
    const std::array<const std::string*, 2> inputPaths = {&files.left, &files.right};
    for (std::size_t c = 0; c < 2; ++c) {
        errno = 0;
        if (!inputs[c].OpenInput(*inputPaths[c])) {
            result.error = failure(*inputPaths[c], inputs[c], errno);
            return result;
        }
        // With one channel a frame is one value, so the counts below serve for both.
        if (inputs[c].channels() != 1) {
            result.error = *inputPaths[c] + ": the separation takes mono files, this one has " +
                           std::to_string(inputs[c].channels()) + " channels";
            return result;
        }
    }
    const std::uint32_t rate = inputs[0].SampleRate();
    if (inputs[1].SampleRate() != rate) {
        result.error = files.right + ": sample rate " + std::to_string(inputs[1].SampleRate()) + " differs from " +
                       std::to_string(rate) + " of " + files.left;
        return result;
    }

    // An output over an input would be emptied before it was read.
    for (const auto& output : files.outputs) {
        std::error_code error;
        for (const std::string* input : inputPaths) {
            // The text comparison catches equal spellings, equivalent() links and other spellings
            // of one file. With an error code it returns false for an output that does not exist
            // yet, instead of throwing.
            if (output == *input || std::filesystem::equivalent(output, *input, error)) {
                result.error = output + ": an output of the separation may not be one of its inputs";
                return result;
            }
        }
    }

    std::array<WaveFile, kStreamCount> outputs;
    // Counts the outputs made so far, from the front; removeOutputs touches only these, so files
    // at the later paths survive a failed creation.
    std::size_t created = 0;
    auto removeOutputs = [&] {
        for (std::size_t s = 0; s < created; ++s) {
            // Closed first, as some systems refuse to delete an open file.
            outputs[s].Close();
            std::remove(files.outputs[s].c_str());
        }
    };
    for (; created < kStreamCount; ++created) {
        WaveFile& out = outputs[created];
        out.SetFormat(WaveFormat::Float(32, 1, rate));
        errno = 0;
        if (!out.CreateOutput(files.outputs[created])) {
            result.error = failure(files.outputs[created], out, errno);
            // A header that could not be written leaves the file open and made.
            if (out.isOutput()) ++created;
            removeOutputs();
            return result;
        }
    }

    const std::array<std::uint64_t, 2> lengths = {inputs[0].FrameCount64(), inputs[1].FrameCount64()};
    const std::uint64_t total = std::max(lengths[0], lengths[1]);
    Separator separator(rate);
    std::array<std::vector<float>, 2> block;
    for (auto& b : block) b.resize(kBlockFrames);
    Streams streams;
    std::uint64_t done = 0;
    // A flag rather than done < total: two empty inputs still take one pass, which calls Finish
    // and reports 1.
    bool ended = false;
    while (!ended) {
        if (cancel && cancel->requested()) {
            result.error = "cancelled";
            removeOutputs();
            return result;
        }
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, total - done));
        for (std::size_t c = 0; c < 2; ++c) {
            // The inner min stops the subtraction from wrapping once done has passed the shorter
            // input. With lengths 100000 and 70000 the second block has count 34464, of which the
            // shorter input gives 4464 and zeros the rest.
            const auto available =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, lengths[c] - std::min(lengths[c], done)));
            std::fill(block[c].begin() + static_cast<std::ptrdiff_t>(available), block[c].end(), 0.0f);
            errno = 0;
            if (available > 0 && !inputs[c].ReadValues(block[c].data(), available)) {
                result.error = failure(*inputPaths[c], inputs[c], errno);
                removeOutputs();
                return result;
            }
        }
        // Push and Finish append, so samples left here would be written twice.
        for (auto& s : streams) s.clear();
        separator.Push(block[0].data(), block[1].data(), count, streams);
        done += count;
        if (done == total) {
            // The streams trail the input: at 48 kHz a full first block yields 64512 samples, not
            // 65536. Finish brings the rest in time for the last write.
            separator.Finish(streams);
            ended = true;
        }
        for (std::size_t s = 0; s < kStreamCount; ++s) {
            errno = 0;
            if (!outputs[s].WriteValues(streams[s].data(), streams[s].size())) {
                result.error = failure(files.outputs[s], outputs[s], errno);
                removeOutputs();
                return result;
            }
        }
        if (progress) progress(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    }
    // Closing can still fail after progress has reached 1, so ok waits for every output.
    for (std::size_t s = 0; s < kStreamCount; ++s) {
        errno = 0;
        if (!outputs[s].Close()) {
            result.error = failure(files.outputs[s], outputs[s], errno);
            removeOutputs();
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace wexlo::separation
