// AC3 encoder, grouped form with a channel list:
//   -core( -input <list.mux> -output <out.ac3> ) -ac3enc( -b <kb/s> -6ch -intel [-dialnorm <dB>] )

#include <cstdio>

#include "encoders/encoder_program.h"
#include "encoders/mux_arguments.h"

int main(int argc, char** argv) {
    constexpr const char* program = "wexlo-ac3-mux";
    wexlo::MuxCommand command;
    const std::vector<std::string> args = wexlo::ArgumentsOf(argc, argv);
    if (wexlo::AnswerInfoOption(program, wexlo::kMuxUsage, args)) return 0;
    std::string error;
    if (!wexlo::ParseMuxArguments(args, command, error)) {
        return wexlo::RejectCommandLine(program, wexlo::kMuxUsage, error);
    }
    wexlo::Ac3Job job;
    job.outputFile = command.outputFile;
    job.bitRateKbps = command.bitRateKbps;
    job.dialNorm = command.dialNorm;
    if (!wexlo::ReadChannelList(command.channelList, job.channelFiles, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return wexlo::kExitEncodingFailed;
    }
    return wexlo::RunEncoding(program, job);
}
