#include "ops/stream_frame.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/file_checks.h"
#include "base/paths.h"
#include "ops/channel_speakers.h"

namespace wexlo {
namespace {

// Reads count samples, or as many as remain, and fills the rest of the block with silence.
bool readBlock(WaveFile& file, std::uint64_t& remaining, float* values, std::size_t count) {
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, count));
    std::fill(values + available, values + count, 0.0f);
    remaining -= available;
    return available == 0 || file.ReadValues(values, available);
}

}  // namespace

std::string reasonOf(const WaveFile& file, int error) {
    const char* text = file.LastError();
    std::string reason = text ? text : "unknown error";
    if (error != 0) reason += ": " + systemReason(error);
    return reason;
}

std::optional<std::string> openInput(WaveFile& file, const std::string& path) {
    if (auto problem = inputFileProblem(path)) return "Cannot read " + path + ": " + *problem;
    errno = 0;
    if (file.OpenInput(path)) return std::nullopt;
    return "Cannot read " + path + ": " + reasonOf(file, errno);
}

bool openLoggedInput(RunContext& context, WaveFile& file, const std::string& path) {
    const auto problem = openInput(file, path);
    if (problem) context.log.appendLine(*problem);
    return !problem;
}

StagedOutput::StagedOutput(RunContext& context, std::string path, OutputMode mode)
    : context_(context), path_(std::move(path)), mode_(mode), replace_(path_, context.stagingPath(path_)) {}

// A staging file is closed before the ReplaceFile member removes it; a new
// file made under its final name is removed here unless it was finished.
StagedOutput::~StagedOutput() {
    if (createdNew_ && !committed_) ::unlink(path_.c_str());
}

bool StagedOutput::fail(const std::string& reason) {
    context_.log.appendLine("Cannot write " + path_ + ": " + reason);
    return false;
}

bool StagedOutput::create(const WaveFile& format, std::optional<std::uint16_t> channels) {
    file_.TakeFormatFrom(format);
    if (channels) file_.SetChannelCount(*channels);
    return createFile();
}

bool StagedOutput::create(const WaveFormat& format) {
    file_.SetFormat(format);
    return createFile();
}

bool StagedOutput::createFile() {
    file_.SetChannelMask(channelSpeaker(context_.fields, path_));
    std::string target = replace_.stagingPath();
    if (mode_ == OutputMode::CreateNew) {
        // Exclusively, never through a link: a file of that name is the user's, not ours.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return fail(errno == EEXIST ? std::string("the file already exists") : systemReason(errno));
        ::close(fd);
        createdNew_ = true;
        target = path_;
    } else if (!replace_.createStaging()) {
        return fail(systemReason(errno));
    }
    errno = 0;
    const bool created = file_.CreateOutput(target);
    return created || fail(reasonOf(file_, errno));
}

bool StagedOutput::write(const float* values, std::size_t count) {
    errno = 0;
    return file_.WriteValues(values, count) || fail(reasonOf(file_, errno));
}

bool StagedOutput::commit() {
    errno = 0;
    if (!file_.Close()) return fail(reasonOf(file_, errno));
    if (mode_ == OutputMode::Replace && !replace_.commit()) {
        return fail("cannot rename the finished file: " + systemReason(errno));
    }
    committed_ = true;
    return true;
}

bool streamOperation(RunContext& context, const StreamJob& job) {
    context.log.appendLine(job.logLine);

    WaveFile first;
    WaveFile second;
    if (!openLoggedInput(context, first, job.firstInput)) return false;
    if (job.secondInput && !openLoggedInput(context, second, *job.secondInput)) return false;

    std::uint64_t firstLeft = first.SampleCount64();
    std::uint64_t secondLeft = job.secondInput ? second.SampleCount64() : 0;
    std::uint64_t total = std::max(firstLeft, secondLeft);
    if (job.setUp) {
        if (auto error = job.setUp(first.SampleRate(), total)) {
            context.log.appendLine("Cannot process " + job.firstInput + ": " + *error);
            return false;
        }
    }

    StagedOutput out(context, job.output);
    if (!out.create(first)) return false;
    context.log.setProgressRange();

    std::vector<float> in1(kBlockSamples);
    std::vector<float> in2(job.secondInput ? kBlockSamples : 0);
    std::vector<float> result(kBlockSamples);
    while (total > 0) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(total, kBlockSamples));
        if (context.cancelled()) return false;
        errno = 0;
        if (!readBlock(first, firstLeft, in1.data(), count)) {
            context.log.appendLine("Cannot read " + job.firstInput + ": " + reasonOf(first, errno));
            return false;
        }
        errno = 0;
        if (job.secondInput && !readBlock(second, secondLeft, in2.data(), count)) {
            context.log.appendLine("Cannot read " + *job.secondInput + ": " + reasonOf(second, errno));
            return false;
        }
        job.process({in1.data(), job.secondInput ? in2.data() : nullptr, result.data(), count});
        if (!out.write(result.data(), count)) return false;
        total -= count;
    }

    first.Close();
    second.Close();
    if (!out.commit()) return false;
    context.log.setProgress(static_cast<int>(context.state.stepProgressEnd));
    return true;
}

std::string formatFixed2(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

}  // namespace wexlo
