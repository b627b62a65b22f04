/*
 * Opens audio inputs, carries one output file from creation to its final name, and turns failures
 * into log lines. A StagedOutput is used in the order create, write, commit; createFile picks the
 * path by mode, and the destructor cleans up whatever commit did not finish. streamOperation
 * builds a StreamGraph of one job, and the graph in turn writes its result through a StagedOutput.
 */
#include "ops/stream_frame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "base/file_checks.h"
#include "base/paths.h"
#include "ops/channel_speakers.h"
#include "ops/stream_graph.h"

namespace wexlo {

std::string reasonOf(const WaveFile& file, int error) {
    const char* text = file.LastError();
    std::string reason = text ? text : "unknown error";
    if (error != 0) reason += ": " + systemReason(error);
    return reason;
}

std::optional<std::string> openInput(WaveFile& file, const std::string& path) {
    if (auto problem = inputFileProblem(path)) return "Cannot read " + path + ": " + *problem;
    // Library calls leave errno alone on success, so without this reset reasonOf could add the
    // reason of some earlier, unrelated failure.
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
    // This body runs before the members are destroyed, so file_ may still be open here; POSIX lets
    // an open file lose its name.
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
    // Set after create has put the format into file_, and before CreateOutput makes the file.
    file_.SetChannelMask(channelSpeaker(context_.fields, path_));
    std::string target = replace_.stagingPath();
    if (mode_ == OutputMode::CreateNew) {
        // Exclusively, never through a link: a file of that name is the user's, not ours.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return fail(errno == EEXIST ? std::string("the file already exists") : systemReason(errno));
        ::close(fd);
        // Set only once the exclusive open has succeeded, so the destructor cannot unlink a file
        // that was there before.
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
    // The rename comes after a successful Close, so a file whose closing failed never takes the
    // final name. In CreateNew mode the name is already final.
    if (mode_ == OutputMode::Replace && !replace_.commit()) {
        return fail("cannot rename the finished file: " + systemReason(errno));
    }
    committed_ = true;
    return true;
}

// One job is the smallest graph: its operand files, the job, its output.
bool streamOperation(RunContext& context, StreamJob job) {
    context.log.appendLine(job.logLine);
    // Copied because job is moved into the graph before run needs the path.
    const std::string output = job.output;
    StreamGraph graph;
    const StreamGraph::Node first = graph.addFile(job.firstInput);
    std::optional<StreamGraph::Node> second;
    if (job.secondInput) second = graph.addFile(*job.secondInput);
    graph.addJob(std::move(job), first, second);
    graph.started = [&context] { context.log.setProgressRange(); };
    if (!graph.run(context, output)) return false;
    context.log.setProgress(static_cast<int>(context.progress.stepProgressEnd));
    return true;
}

// The largest float has 39 digits before the point, so with sign, point and two decimals it takes
// 43 characters of the 64. to_chars writes no terminating zero, hence the length from result.ptr.
std::string formatFixed2(float value) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

}  // namespace wexlo
