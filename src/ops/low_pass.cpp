// "~": SoX filters the input into the output with its lowpass effect.

#include "ops/low_pass.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/file_checks.h"
#include "base/paths.h"
#include "base/replace_file.h"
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
    state.commandLine = wexlo::quoted(state.soxPath) + " " + wexlo::quoted(source) + " " + wexlo::quoted(staging) +
                        " lowpass " + wexlo::quoted(cutOff);
    const CommandResult result = runAndLog(context, state.commandLine);

    bool made = false;
    if (result.succeeded()) {
        WaveFile check;
        made = check.OpenInput(staging);
        check.Close();
        if (!made) context.log.appendLine("SoX left no valid output in " + staging);
        else if (!moveIntoPlace(staging, output)) {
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
