// AC3 encoder, switch form: /Lf<FL> /Rf<FR> /C<FC> /Ls<SL> /Rs<SR> /Fx <LFE> /o<out.ac3> [/b<kb/s>] [/dn<dB>]

#include "encoders/encoder_program.h"
#include "encoders/switch_arguments.h"

int main(int argc, char** argv) {
    constexpr const char* program = "wexlo-ac3-switches";
    wexlo::Ac3Job job;
    const std::vector<std::string> args = wexlo::ArgumentsOf(argc, argv);
    if (wexlo::AnswerInfoOption(program, wexlo::kSwitchUsage, args)) return 0;
    std::string error;
    if (!wexlo::ParseSwitchArguments(args, job, error)) {
        return wexlo::RejectCommandLine(program, wexlo::kSwitchUsage, error);
    }
    return wexlo::RunEncoding(program, job);
}
