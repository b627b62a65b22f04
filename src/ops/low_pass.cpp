// "~": SoX filters the input into the output with its lowpass effect.

#include "ops/low_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

std::string soxFilePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

namespace {

// SoX keeps the encoding of its input; A-law and mu-law, which the operators
// write as 16-bit PCM, are asked for as such.
std::string soxOutputOptions(const WaveFile& input) {
    const SampleKind kind = input.sampleKind();
    return kind == SampleKind::ALaw || kind == SampleKind::MuLaw ? " -e signed-integer -b 16" : "";
}

// The raw form of a kind of sample, as SoX's options name it. Raw samples
// are stored as in a WAV file: little-endian, 8-bit ones unsigned.
const char* rawEncoding(SampleKind kind) {
    switch (kind) {
        case SampleKind::U8: return "-e unsigned-integer -b 8";
        case SampleKind::S16: return "-e signed-integer -b 16";
        case SampleKind::S24: return "-e signed-integer -b 24";
        case SampleKind::S32: return "-e signed-integer -b 32";
        case SampleKind::F32: return "-e floating-point -b 32";
        case SampleKind::F64: return "-e floating-point -b 64";
        case SampleKind::ALaw: return "-e a-law -b 8";
        case SampleKind::MuLaw: return "-e mu-law -b 8";
        case SampleKind::None: break;
    }
    return nullptr;
}

// What the output holds: the input's kind, A-law and mu-law as 16-bit PCM.
SampleKind outputKind(SampleKind input) {
    return input == SampleKind::ALaw || input == SampleKind::MuLaw ? SampleKind::S16 : input;
}

// The line SoX runs with streams: raw samples of the input's format in, raw
// samples of the output's out, the same effect.
std::string streamedCommandLine(const std::string& soxPath, const WaveFile& input, const std::string& cutOff) {
    return wexlo::quoted(soxPath) + " -t raw " + rawEncoding(input.sampleKind()) + " -c " +
           std::to_string(input.channels()) + " -r " + std::to_string(input.SampleRate()) + " -L - -t raw " +
           rawEncoding(outputKind(input.sampleKind())) + " -L - lowpass " + wexlo::quoted(cutOff);
}

// Data past what a plain RIFF header can give the size of (with room for the header).
constexpr std::uint64_t kPlainLimit = 0xFFFFFFFFull - 0x10000;

bool inRf64Header(const std::string& path) {
    char id[4] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(id, sizeof id);
    return std::memcmp(id, "RIFF", 4) != 0;
}

bool needsStreams(const std::string& path, const WaveFile& input) {
    const std::uint64_t samples = input.SampleCount64();
    return inRf64Header(path) || samples * SampleBytes(input.sampleKind()) > kPlainLimit ||
           samples * SampleBytes(outputKind(input.sampleKind())) > kPlainLimit;
}

// Feeds SoX the input's samples and writes what it gives back into the output.
class SampleStreams : public CommandStreams {
public:
    SampleStreams(WaveFile& input, const std::string& inputPath, WaveFile& output, const std::string& outputPath)
        : input_(input),
          inputPath_(inputPath),
          output_(output),
          outputPath_(outputPath),
          remaining_(input.SampleCount64() * SampleBytes(input.sampleKind())) {}

    long long feed(char* buffer, std::size_t size) override {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
        if (count == 0) return 0;
        if (!input_.ReadBytes(buffer, count)) {
            problem_ = "cannot read " + inputPath_ + ": " + input_.LastError();
            return -1;
        }
        remaining_ -= count;
        return static_cast<long long>(count);
    }

    bool take(const char* data, std::size_t size) override {
        if (output_.WriteBytes(data, size)) return true;
        problem_ = "cannot write " + outputPath_ + ": " + systemReason(errno);
        return false;
    }

    std::string problem() const override { return problem_; }

private:
    WaveFile& input_;
    const std::string& inputPath_;
    WaveFile& output_;
    const std::string& outputPath_;
    std::uint64_t remaining_;
    std::string problem_;
};

std::optional<std::string> outputMismatch(const WaveFile& input, const WaveFile& output) {
    if (output.SampleRate() != input.SampleRate()) {
        return std::to_string(output.SampleRate()) + " Hz instead of " + std::to_string(input.SampleRate()) + " Hz";
    }
    if (output.SampleCount64() != input.SampleCount64()) {
        return std::to_string(output.SampleCount64()) + " samples instead of " + std::to_string(input.SampleCount64());
    }
    return std::nullopt;
}

// SoX through its standard input and output; the log shows the line with the
// two files all the same, as the file route runs it.
bool lowPassStreamed(RunContext& context, WaveFile& in, const std::string& input, const std::string& staging,
                     const std::string& output, const std::string& cutOff) {
    WaveFile out;
    out.TakeFormatFrom(in);
    out.SetChannelMask(channelSpeaker(context.fields, output));
    if (!out.CreateOutput(staging)) {
        const std::string reason = systemReason(errno);
        context.log.appendLine(context.state.commandLine);
        context.log.appendLine("Cannot write " + output + ": " + reason);
        return false;
    }
    SampleStreams streams(in, input, out, output);
    const CommandResult result =
        context.commands.runStreamed(streamedCommandLine(context.state.soxPath, in, cutOff), streams);
    in.Close();
    context.log.appendLine(context.state.commandLine);
    if (!result.succeeded()) {
        out.Close();
        context.log.appendLine(describeFailure(result, context.state.soxPath));
        return false;
    }
    if (auto mismatch = outputMismatch(in, out); mismatch || out.dataLength() % out.blockAlign() != 0) {
        out.Close();
        context.log.appendLine("SoX left no complete output in " + staging + ": " +
                               (mismatch ? *mismatch : std::string("a partial sample at the end")));
        return false;
    }
    if (!out.Close()) {
        context.log.appendLine("Cannot write " + output + ": " + systemReason(errno));
        return false;
    }
    return true;
}

}  // namespace

bool LowPassWave(RunContext& context, const std::string& input, const std::string& output, const std::string& cutOff,
                 LowPassRoute route) {
    ProjectState& state = context.state;
    context.log.appendLine(fileNamePart(output) + " = " + fileNamePart(input) + " ~ " + cutOff);
    context.log.setProgressRange();

    // SoX writes under a temporary name (in the run's private folder), so the
    // input stays intact even when it has the output's name, and a failed run
    // leaves nothing.
    const std::string staging = soxFilePath(context.stagingPath(output));
    const std::string source = soxFilePath(input);
    if (auto problem = inputFileProblem(input)) {
        context.log.appendLine("Cannot read " + input + ": " + *problem);
        return false;
    }
    if (!allQuotable(context.log, {state.soxPath, source, staging, cutOff})) return false;
    WaveFile in;
    if (!openLoggedInput(context, in, input)) return false;
    state.commandLine = wexlo::quoted(state.soxPath) + " " + wexlo::quoted(source) + soxOutputOptions(in) + " " +
                        wexlo::quoted(staging) + " lowpass " + wexlo::quoted(cutOff);
    if (route == LowPassRoute::Automatic) {
        route = needsStreams(input, in) ? LowPassRoute::Streams : LowPassRoute::Files;
    }

    bool made = false;
    if (route == LowPassRoute::Files) {
        in.Close();
        const CommandResult result = runAndLog(context, state.commandLine);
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
            }
        }
    } else {
        made = lowPassStreamed(context, in, input, staging, output, cutOff);
    }
    if (made && !moveIntoPlace(staging, output)) {
        context.log.appendLine("Cannot write " + output + ": cannot rename the finished file: " + systemReason(errno));
        made = false;
    }
    if (!made) {
        std::remove(staging.c_str());
        return false;
    }
    context.log.setProgress(static_cast<int>(context.progress.stepProgressEnd));
    return true;
}

}  // namespace wexlo
