/*
 * Carries a command-line AC3 program from its raw arguments to its exit status, leaving the
 * parsing itself to the caller. Failures are printed on standard error after the program's name
 * and become a status: 2 for a bad command line, 1 for an encoding that failed. RunEncoding
 * examines the output path before it calls EncodeAc3, so a refused path is reported before any
 * encoding begins.
 */
#include "encoders/encoder_program.h"

#include <cstdio>
#include <filesystem>

#include "base/file_checks.h"

#include "encoders/ac3_encode.h"
#include "wexlo_version.h"

namespace wexlo {

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

bool AnswerInfoOption(const char* program, const char* usage, const std::vector<std::string>& args) {
    if (args.size() != 1) return false;
    if (args[0] == "--version") {
        std::printf("%s %s\n", program, WEXLO_VERSION);
        return true;
    }
    if (args[0] == "--help") {
        std::printf("usage: %s %s\n", program, usage);
        return true;
    }
    return false;
}

int RejectCommandLine(const char* program, const char* usage, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program, message.c_str(), program, usage);
    return kExitBadCommandLine;
}

namespace {

// The output must be a new or replaceable file: never one of the six inputs
// (it would be replaced by AC3 data) and never a folder.
std::string OutputProblem(const Ac3Job& job) {
    // With an error code argument is_directory does not throw. A path that does not exist yet
    // gives false, which is what a new output file needs.
    std::error_code ignored;
    if (std::filesystem::is_directory(job.outputFile, ignored)) {
        return "the output \"" + job.outputFile + "\" is a folder; give the path of the AC3 file";
    }
    // Compared through sameFile rather than as text, since two different spellings can lead to one
    // file.
    for (std::size_t i = 0; i < kAc3Channels; ++i) {
        if (sameFile(job.outputFile, job.channelFiles[i])) {
            return "the output \"" + job.outputFile + "\" is the " + kAc3ChannelNames[i] +
                   " input; give another name for the AC3 file";
        }
    }
    // An empty text means no problem was found; RunEncoding relies on that.
    return {};
}

}  // namespace

int RunEncoding(const char* program, const Ac3Job& job) {
    if (const std::string problem = OutputProblem(job); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return kExitEncodingFailed;
    }
    std::string error;
    // For example: wexlo-ac3-mux: encoding "out.ac3".
    const std::string label = std::string(program) + ": encoding \"" + job.outputFile + "\"";
    if (!EncodeAc3(job, label, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return kExitEncodingFailed;
    }
    return 0;
}

}  // namespace wexlo
