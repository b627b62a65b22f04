// "~": SoX filters the input into the output with its lowpass effect.

#include "ops/low_pass.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/file_checks.h"
#include "base/paths.h"
#include "base/replace_file.h"
#include "ops/channel_speakers.h"
#include "ops/speaker_patch.h"
#include "ops/stream_frame.h"
#include "tools/quoting.h"
#include "tools/run_logged.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

// SoX reads "-" as standard input, "-n" as a null file and a leading "|" as a
// pipe to run: an absolute path never starts with any of them.
std::string absolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

// SoX keeps the encoding of its input; A-law and mu-law, which the operators
// write as 16-bit PCM, are asked for as such.
std::string soxOutputOptions(const WaveFile& input) {
    const SampleKind kind = input.sampleKind();
    return kind == SampleKind::ALaw || kind == SampleKind::MuLaw ? " -e signed-integer -b 16" : "";
}

std::optional<std::string> outputMismatch(const WaveFile& input, const WaveFile& output) {
    if (output.SampleRate() != input.SampleRate()) {
        return std::to_string(output.SampleRate()) + " Hz instead of " + std::to_string(input.SampleRate()) + " Hz";
    }
    if (output.SampleCount64() != input.SampleCount64()) {
        return std::to_string(output.SampleCount64()) + " samples instead of " + std::to_string(input.SampleCount64());
    }
    return std::nullopt;
}

}  // namespace

bool LowPassWave(RunContext& context, const std::string& input, const std::string& output,
                 const std::string& cutOff) {
    ProjectState& state = context.state;
    context.log.appendLine(fileNamePart(output) + " = " + fileNamePart(input) + " ~ " + cutOff);
    context.log.setProgressRange();

    // SoX writes under a temporary name (in the run's private folder), so the
    // input stays intact even when it has the output's name, and a failed run
    // leaves nothing.
    const std::string staging = absolutePath(context.stagingPath(output));
    const std::string source = absolutePath(input);
    if (auto problem = inputFileProblem(input)) {
        context.log.appendLine("Cannot read " + input + ": " + *problem);
        return false;
    }
    if (!allQuotable(context.log, {state.soxPath, source, staging, cutOff})) return false;
    WaveFile in;
    if (!openLoggedInput(context, in, input)) return false;
    in.Close();
    state.commandLine = wexlo::quoted(state.soxPath) + " " + wexlo::quoted(source) + soxOutputOptions(in) + " " +
                        wexlo::quoted(staging) + " lowpass " + wexlo::quoted(cutOff);
    const CommandResult result = runAndLog(context, state.commandLine);

    bool made = false;
    if (result.succeeded()) {
        // A full disk or an interrupted SoX can leave a valid but shorter file.
        WaveFile check;
        made = check.OpenInput(staging);
        check.Close();
        if (!made) {
            context.log.appendLine("SoX left no valid output in " + staging);
        } else if (auto mismatch = outputMismatch(in, check)) {
            context.log.appendLine("SoX left no complete output in " + staging + ": " + *mismatch);
            made = false;
        } else if (!setSpeakerMaskInPlace(staging, channelSpeaker(context.fields, output))) {
            // SoX gives an extensible mono file the front centre; a channel file carries its own speaker.
            context.log.appendLine("Cannot write " + output + ": cannot set the speaker in its header");
            made = false;
        } else if (!moveIntoPlace(staging, output)) {
            context.log.appendLine("Cannot write " + output + ": cannot rename the finished file: " +
                                   systemReason(errno));
            made = false;
        }
    }
    if (!made) {
        std::remove(staging.c_str());
        return false;
    }
    context.log.setProgress(static_cast<int>(state.stepProgressEnd));
    return true;
}

}  // namespace wexlo
