#include "ops/stream_frame.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/paths.h"

namespace wexlo {
namespace {

const char* reasonOf(const WaveFile& file) {
    const char* error = file.LastError();
    return error ? error : "unknown error";
}

// Reads count samples, or as many as remain, and fills the rest of the block with silence.
bool readBlock(WaveFile& file, std::uint32_t& remaining, float* values, std::size_t count) {
    const std::size_t available = std::min<std::size_t>(remaining, count);
    std::fill(values + available, values + count, 0.0f);
    remaining -= static_cast<std::uint32_t>(available);
    return available == 0 || file.ReadValues(values, available);
}

}  // namespace

bool openLoggedInput(RunContext& context, WaveFile& file, const std::string& path) {
    if (file.OpenInput(path)) return true;
    context.log.appendLine("Cannot read " + path + ": " + reasonOf(file));
    return false;
}

StagedOutput::StagedOutput(RunContext& context, std::string path)
    : context_(context), path_(std::move(path)), replace_(path_) {}

// The staging file is closed before the ReplaceFile member removes it.
StagedOutput::~StagedOutput() = default;

bool StagedOutput::fail(const std::string& reason) {
    context_.log.appendLine("Cannot write " + path_ + ": " + reason);
    return false;
}

bool StagedOutput::create(const WaveFile& format, std::optional<std::uint16_t> channels) {
    file_.TakeFormatFrom(format);
    if (channels) file_.SetChannelCount(*channels);
    const bool created = file_.CreateOutput(replace_.stagingPath());
    if (created || file_.isOutput()) replace_.markCreated();
    return created || fail(reasonOf(file_));
}

bool StagedOutput::write(const float* values, std::size_t count) {
    return file_.WriteValues(values, count) || fail(reasonOf(file_));
}

bool StagedOutput::commit() {
    if (!file_.Close()) return fail(reasonOf(file_));
    return replace_.commit() || fail("cannot rename the finished file");
}

bool streamOperation(RunContext& context, const StreamJob& job) {
    context.log.appendLine(job.logLine);

    WaveFile first;
    WaveFile second;
    if (!openLoggedInput(context, first, job.firstInput)) return false;
    if (job.secondInput && !openLoggedInput(context, second, *job.secondInput)) return false;

    std::uint32_t firstLeft = first.SampleCount();
    std::uint32_t secondLeft = job.secondInput ? second.SampleCount() : 0;
    std::uint32_t total = std::max(firstLeft, secondLeft);
    if (job.setUp) {
        if (auto error = job.setUp(first, total)) {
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
        const std::size_t count = std::min<std::size_t>(total, kBlockSamples);
        if (!readBlock(first, firstLeft, in1.data(), count)) {
            context.log.appendLine("Cannot read " + job.firstInput + ": " + reasonOf(first));
            return false;
        }
        if (job.secondInput && !readBlock(second, secondLeft, in2.data(), count)) {
            context.log.appendLine("Cannot read " + *job.secondInput + ": " + reasonOf(second));
            return false;
        }
        job.process({in1.data(), job.secondInput ? in2.data() : nullptr, result.data(), count});
        if (!out.write(result.data(), count)) return false;
        total -= static_cast<std::uint32_t>(count);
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
