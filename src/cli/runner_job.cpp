#include "cli/runner_job.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/conversion_run.h"
#include "base/interrupts.h"
#include "cli/console_io.h"
#include "formula/polish.h"
#include "project/project_state.h"
#include "settings/project_file.h"
#include "tools/command_interpreter.h"
#include "tools/editor_encoders.h"

namespace wexlo {
namespace {

int printPolish(ProjectState& state, ConsoleMessages& messages, const std::string& formula) {
    convertToPolish(state, messages, formula);
    std::printf("%s\n%d\n", state.parsedPolish.c_str(), static_cast<int>(state.parsedOperatorCount));
    return 0;
}

}  // namespace

int runRunnerJob(const RunnerOptions& options) {
    ProjectState state;
    WindowFields fields;
    ConsoleMessages messages;
    if (options.polish) return printPolish(state, messages, *options.polish);

    setDefaultFormulas(state);
    state.settingsPath = "config.ini";
    if (options.readConfig && std::filesystem::exists(state.settingsPath)) {
        if (auto failure = readProjectFile(state.settingsPath, state, fields)) {
            messages.showFileError(*failure);
            return 2;
        }
    }
    if (options.project) {
        state.projectPath = *options.project;
        if (auto failure = readProjectFile(state.projectPath, state, fields)) {
            messages.showFileError(*failure);
            return 2;
        }
    }
    for (const auto& [option, value] : options.values) applyValue(*option, value, state, fields);
    if (fields.outputPath.empty()) {
        std::fprintf(stderr, "wexlo-run: no output path: give -o FILE (or a project that names one)\n%s",
                     kRunnerUsage);
        return 2;
    }
    const std::string encoderPath = options.encode == 1 ? state.ac3Path1 : state.ac3Path2;
    if (options.encode != 0 && encoderPath.empty()) {
        messages.showError(std::string("no path for the ") + (options.encode == 1 ? "first" : "second") +
                           " AC3 encoder: give " + (options.encode == 1 ? "--ac3-1" : "--ac3-2") + " PATH");
        return 1;
    }

    // Ctrl-C, SIGTERM and SIGHUP stop the run cleanly; a closed standard output does not end it.
    CancelToken cancel;
    installInterruptHandlers(cancel);
    ConsoleLog log(!options.quiet && isatty(STDERR_FILENO));
    CommandInterpreter interpreter(&cancel);
    RunContext context{state, fields, log, messages, interpreter};
    context.cancel = &cancel;
    const RunReport report = runConversion(context);
    if (report.cancelled) return 128 + (cancel.signal() != 0 ? cancel.signal() : SIGINT);
    if (!report.succeeded()) return 1;

    if (options.encode == 1 && !encodeSurcode(context)) return 1;
    if (options.encode == 2 && !encodeBeSw(context)) return 1;
    return 0;
}

}  // namespace wexlo
