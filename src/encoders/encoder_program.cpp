#include "encoders/encoder_program.h"

#include <cstdio>

#include "encoders/ac3_encode.h"

namespace wexlo {

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

int RejectCommandLine(const char* program, const char* usage, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program, message.c_str(), program, usage);
    return kExitBadCommandLine;
}

int RunEncoding(const char* program, const Ac3Job& job) {
    std::string error;
    const std::string label = std::string(program) + ": encoding \"" + job.outputFile + "\"";
    if (!EncodeAc3(job, label, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return kExitEncodingFailed;
    }
    return 0;
}

}  // namespace wexlo
