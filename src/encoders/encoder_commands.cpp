#include "encoders/encoder_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "base/ac3_values.h"
#include "base/file_error.h"
#include "base/paths.h"
#include "base/replace_file.h"
#include "tools/quoting.h"
#include "tools/run_logged.h"

namespace wexlo {

namespace {

// Before the first run that got past its input check the names are empty,
// and the encoders have nothing to work on.
bool haveOutputNames(const WindowFields& fields) { return !fields.outFL.empty() || !fields.outFR.empty(); }

// The channel list of the second encoder: one quoted path and CR LF per line,
// in the order FL, FC, FR, SL, SR, LFE.
std::string channelListText(const WindowFields& fields) {
    std::string text;
    for (const std::string* path :
         {&fields.outFL, &fields.outFC, &fields.outFR, &fields.outSL, &fields.outSR, &fields.outLFE}) {
        text += quoted(*path) + "\r\n";
    }
    return text;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates or empties outMux and writes the list; reports a failure the
// standard way. errno is kept from the call that failed.
bool writeChannelList(RunContext& context) {
    const std::string& path = context.fields.outMux;
    bool written = false;
    int error = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
    } else {
        written = writeAll(fd, channelListText(context.fields));
        if (!written) error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    if (!written) context.messages.showFileError(FileError{fileErrorKindFromErrno(error), path});
    return written;
}

// The AC3 values of the project, checked before any command line is built; a
// value that is set but invalid refuses the command with a log line.
std::optional<Ac3Settings> ac3Settings(RunContext& context) {
    std::string error;
    auto settings = readAc3Settings(context.state.ac3BitRate, context.state.dialNorm, error);
    if (!settings) context.log.appendLine("Refused to run the command: " + error);
    return settings;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool wasStopped(const CommandResult& result) {
    return result.outcome != CommandResult::Outcome::Exited && result.message.rfind("Cancelled", 0) == 0;
}

// Runs an encoder that writes `ac3`. Stopped on request, it leaves its
// unfinished file under the staging name: that goes, and so does a channel
// list this command made (`listMade`), as a stopped run removes its own.
bool runEncoder(RunContext& context, const std::string& ac3, const std::string& listMade) {
    const bool hadAc3 = exists(ac3);
    const CommandResult result = runAndLog(context, context.state.commandLine);
    if (!wasStopped(result)) return result.succeeded();
    ::unlink(stagingPathFor(ac3).c_str());
    if (!listMade.empty()) ::unlink(listMade.c_str());
    context.log.appendLine(hadAc3 ? "Stopped: the AC3 file was not made again; the earlier " + fileNamePart(ac3) +
                                        " is kept"
                                  : "Stopped: the AC3 file was not made; its unfinished file has been removed");
    return false;
}

}  // namespace

bool encodeSurcode(RunContext& context) {
    ProjectState& state = context.state;
    const WindowFields& f = context.fields;
    if (!haveOutputNames(f)) return false;
    if (!allQuotable(context.log,
                     {state.ac3Path1, f.outFL, f.outFR, f.outFC, f.outSL, f.outSR, f.outLFE, f.outAc3_1})) {
        return false;
    }
    const std::optional<Ac3Settings> settings = ac3Settings(context);
    if (!settings) return false;
    state.commandLine = quoted(state.ac3Path1) + " /Lf" + quoted(f.outFL) + " /Rf" + quoted(f.outFR) + " /C" +
                        quoted(f.outFC) + " /Ls" + quoted(f.outSL) + " /Rs" + quoted(f.outSR) + " /Fx " +
                        quoted(f.outLFE) + " /o" + quoted(f.outAc3_1);
    // Only values the user set are added, so the line is unchanged by default.
    if (settings->bitRateKbps) state.commandLine += " /b" + std::to_string(*settings->bitRateKbps);
    if (settings->dialNorm) state.commandLine += " /dn" + std::to_string(*settings->dialNorm);
    return runEncoder(context, f.outAc3_1, {});
}

bool encodeBeSw(RunContext& context) {
    ProjectState& state = context.state;
    const WindowFields& f = context.fields;
    if (!haveOutputNames(f)) return false;
    // The list file holds quoted paths too, so it is checked before it is written.
    if (!allQuotable(context.log,
                     {state.ac3Path2, f.outMux, f.outAc3_2, f.outFL, f.outFC, f.outFR, f.outSL, f.outSR, f.outLFE})) {
        return false;
    }
    const std::optional<Ac3Settings> settings = ac3Settings(context);
    if (!settings) return false;
    const bool hadList = exists(f.outMux);
    if (!writeChannelList(context)) return false;
    // 448 kb/s and no -dialnorm unless the user set them: the line is unchanged by default.
    const int kbps = settings->bitRateKbps.value_or(kDefaultAc3BitRate);
    const std::string dialNorm = settings->dialNorm ? " -dialnorm " + std::to_string(*settings->dialNorm) : "";
    state.commandLine = quoted(state.ac3Path2) + " -core( -input " + quoted(f.outMux) + " -output " +
                        quoted(f.outAc3_2) + "  ) -ac3enc( -b " + std::to_string(kbps) + " -6ch -intel" + dialNorm +
                        " )";
    return runEncoder(context, f.outAc3_2, hadList ? std::string() : f.outMux);
}

}  // namespace wexlo
