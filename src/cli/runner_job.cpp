#include "cli/runner_job.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "app/after_run.h"
#include "app/conversion_run.h"
#include "app/run_checks.h"
#include "base/interrupts.h"
#include "base/program_search.h"
#include "cli/console_io.h"
#include "base/ac3_values.h"
#include "cli/join_job.h"
#include "formula/polish.h"
#include "project/channels.h"
#include "project/project_state.h"
#include "report/upmix_report.h"
#include "settings/project_file.h"
#include "settings/settings_location.h"
#include "tools/command_interpreter.h"

namespace wexlo {
namespace {

int printPolish(ConsoleMessages& messages, const std::string& formula) {
    const PolishForm form = convertToPolish(messages, formula);
    std::printf("%s\n%d\n", form.polish.c_str(), form.operatorCount);
    return 0;
}

// Prints the report on standard output; gives the exit status.
int printReport(const std::optional<UpmixReport>& report, const std::string& error, bool json) {
    if (!report) {
        std::fprintf(stderr, "wexlo-run: the report cannot be made: %s\n", error.c_str());
        return 1;
    }
    const std::string text = json ? formatReportJson(*report) : formatReportTable(*report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// With neither an input nor a project named, --report measures the files an
// earlier run made for the output path.
int reportEarlierRun(WindowFields& fields, bool json) {
    if (fields.outputPath.empty()) {
        std::fprintf(stderr, "wexlo-run: --report without an input needs the output path (-o) of the earlier run\n");
        return 1;
    }
    deriveOutputNames(fields);
    std::string error;
    const std::optional<UpmixReport> report = measureUpmix(filesToMeasure(fields, false), error);
    return printReport(report, error, json);
}

// The values a run starts from, as the window's: the default formulas, the
// settings file (./config.ini, else the user's) or a first start's programs,
// then the preset's formulas, the project and the options. An exit status when a file cannot be read.
std::optional<int> loadRunnerState(const RunnerOptions& options, ProjectState& state, WindowFields& fields,
                                   UserMessages& messages) {
    setDefaultFormulas(state);
    const SettingsEnvironment environment = processSettingsEnvironment();
    if (!options.readConfig) {
        setFirstStartPrograms(state, environment);
    } else if (!loadSettingsFrom(environment, state, fields, messages)) {
        return 2;
    }
    if (options.preset) applyFormulaSet(*options.preset, state);
    if (options.project) {
        state.projectPath = *options.project;
        if (auto failure = readProjectFile(state.projectPath, state, fields)) {
            messages.showFileError(*failure);
            return 2;
        }
    }
    for (const auto& [option, value] : options.values) applyValue(*option, value, state, fields);
    return std::nullopt;
}

// Every formula as the check reads it: a faulty one would make a wrong channel
// or fail after the channels before it were made. Exit status 2 when one is.
std::optional<int> refuseFaultyFormulas(const ProjectState& state, UserMessages& messages) {
    const std::vector<std::string> faults = formulaFaults(state);
    for (const std::string& fault : faults) messages.showError(fault);
    if (!faults.empty()) return 2;
    return std::nullopt;
}

// The programs the run will start, found before the first channel: SoX when
// a formula low-passes, the encoder --encode names. Exit status 1 when one is
// missing.
std::optional<int> refuseMissingPrograms(const RunnerOptions& options, const ProjectState& state,
                                         UserMessages& messages) {
    if (auto problem = checkLowPassProgram(state, "give --sox PATH")) {
        messages.showError(*problem);
        return 1;
    }
    if (options.encode == 0) return std::nullopt;
    const bool first = options.encode == 1;
    if (auto problem = programProblem(first ? state.ac3Path1 : state.ac3Path2, processSearchPath())) {
        messages.showError(std::string("Cannot start the ") + (first ? "first" : "second") +
                           " AC3 encoder: " + *problem + "; give " + (first ? "--ac3-1" : "--ac3-2") + " PATH");
        return 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> refuseBeforeRuns(const RunnerOptions& options) {
    // A list of pending inputs runs nothing; other machines may run them, with
    // options and programs of their own.
    if (options.pending) return std::nullopt;
    ProjectState state;
    WindowFields fields;
    ConsoleMessages messages;
    if (auto status = loadRunnerState(options, state, fields, messages)) return status;
    if (auto status = refuseFaultyFormulas(state, messages)) return status;
    return refuseMissingPrograms(options, state, messages);
}

int runRunnerJob(const RunnerOptions& options) {
    ProjectState state;
    WindowFields fields;
    ConsoleMessages messages;
    if (options.polish) return printPolish(messages, *options.polish);

    if (auto status = loadRunnerState(options, state, fields, messages)) return *status;
    if (joinTargetRefused(options, fields)) return 1;
    if (joinsOnly(options)) {
        if (fields.outputPath.empty()) {
            std::fprintf(stderr, "wexlo-run: --join without an input needs -o FILE: its channel files are joined\n");
            return 2;
        }
        if (options.encode != 0) {
            std::fprintf(stderr, "wexlo-run: --encode needs a run: give an input or a project\n");
            return 2;
        }
        deriveOutputNames(fields);
        // Ctrl-C stops the join between blocks; it then leaves no file behind.
        CancelToken cancel;
        installInterruptHandlers(cancel);
        ConsoleLog log(!options.quiet && isatty(STDERR_FILENO), options.json ? stderr : stdout);
        CommandInterpreter interpreter;
        RunContext context{state, fields, log, messages, interpreter};
        context.cancel = &cancel;
        if (const int status = runJoinStep(context, options); status != 0) return status;
        if (!options.report) return 0;
    }
    if (options.report && !namesInputs(options)) {
        if (options.encode != 0) {
            std::fprintf(stderr, "wexlo-run: --encode needs a run: give an input or a project\n");
            return 2;
        }
        return reportEarlierRun(fields, options.json);
    }
    if (fields.outputPath.empty()) {
        std::fprintf(stderr, "wexlo-run: no output path: give -o FILE (or a project that names one)\n%s", kRunnerUsage);
        return 2;
    }
    if (auto status = refuseFaultyFormulas(state, messages)) return *status;
    if (auto status = refuseMissingPrograms(options, state, messages)) return *status;

    // The AC3 values may come from a project file: a bad one is told before the
    // run, not after it.
    std::string problem;
    if (options.encode != 0 && !readAc3Settings(state.ac3BitRate, state.dialNorm, problem)) {
        messages.showError(problem);
        return 2;
    }

    // Ctrl-C, SIGTERM and SIGHUP stop the run cleanly; a closed standard output does not end it.
    CancelToken cancel;
    installInterruptHandlers(cancel);
    ConsoleLog log(!options.quiet && isatty(STDERR_FILENO), options.json ? stderr : stdout);
    CommandInterpreter interpreter(&cancel);
    RunContext context{state, fields, log, messages, interpreter};
    context.cancel = &cancel;
    AfterRun after(context, afterRunSteps(options));
    const RunReport report = runConversion(context);
    if (report.cancelled) return 128 + (cancel.signal() != 0 ? cancel.signal() : SIGINT);
    if (!report.succeeded()) return 1;
    const int status = after.finish();
    if (!after.reportReached()) return status;
    const int printed = printReport(after.report(), after.reportError(), options.json);
    return status > 1 ? status : printed;  // a signal's status stands
}

}  // namespace wexlo
