#include "cli/batch_job.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "batch/batch_plan.h"
#include "batch/batch_progress.h"
#include "batch/batch_recipe.h"
#include "batch/batch_runner.h"
#include "batch/batch_summary.h"
#include "cli/runner_job.h"
#include "project/channels.h"
#include "project/project_state.h"
#include "settings/project_file.h"

namespace wexlo {

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) { stopSignal = signal; }

// Ctrl-C, a hang-up or a kill end the batch: its runs are told, and it
// waits for them. No SA_RESTART, so the wait for output wakes at once.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int usageError(const std::string& text) {
    std::fprintf(stderr, "wexlo-run: %s\n", text.c_str());
    return 2;
}

std::optional<std::string> lastValue(const RunnerOptions& options, const char* name) {
    std::optional<std::string> value;
    for (const auto& [option, text] : options.values) {
        if (std::string(option->name) == name) value = text;
    }
    return value;
}

bool isBatch(const RunnerOptions& options, const std::string& output) {
    std::error_code ignored;
    return options.inputs.size() > 1 || fs::is_directory(options.inputs.front(), ignored) || output.back() == '/' ||
           fs::is_directory(output, ignored) || options.pending;
}

std::string ownProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : self.string();
}

// What every run of the batch is made with, worked out as a run works it
// out (default formulas, ./config.ini, --preset, --project, the options): the same
// formulas reached another way are the same settings, and a config.ini
// edited since is not. Only what changes the samples: the six formulas,
// SoX, and the encoder with its values.
std::string batchSettings(const RunnerOptions& options) {
    ProjectState state;
    WindowFields fields;
    setDefaultFormulas(state);
    const std::string settingsFile = "config.ini";
    if (options.readConfig && fs::exists(settingsFile) && readProjectFile(settingsFile, state, fields)) {
        return settingsFromArguments(options.runArguments);  // every run will refuse it; nothing is skipped wrongly
    }
    if (options.preset) applyFormulaSet(*options.preset, state);
    if (options.project && readProjectFile(*options.project, state, fields)) {
        return settingsFromArguments(options.runArguments);
    }
    for (const auto& [option, value] : options.values) applyValue(*option, value, state, fields);
    std::string settings;
    for (const ChannelInfo& channel : kChannels) {
        settings += settingLine(std::string("formula ") + channel.name, state.*channel.formula);
    }
    settings += settingLine("sox", state.soxPath);
    settings += settingLine("encode", std::to_string(options.encode));
    if (options.encode != 0) {
        settings += settingLine("encoder", options.encode == 1 ? state.ac3Path1 : state.ac3Path2);
        settings += settingLine("bitrate", state.ac3BitRate);
        settings += settingLine("dialnorm", state.dialNorm);
    }
    return settings;
}

// Prints the progress bar on standard error and, with --verbose, every run's
// lines, each whole and marked with the input's name: on standard output, or
// on standard error when standard output carries the JSON summary.
class ConsoleBatch : public BatchListener {
public:
    ConsoleBatch(bool showBar, bool verbose, std::FILE* lines) : showBar_(showBar), verbose_(verbose), lines_(lines) {}

    void runLine(const BatchRun& run, const std::string& line) override {
        if (!verbose_) return;
        clearBar();
        std::fprintf(lines_, "[%s] %s\n", run.item.name.c_str(), line.c_str());
        std::fflush(lines_);
    }
    // Told even without --verbose: the bar would stand still without a word.
    void runWaiting(const BatchRun& run, const std::string& line) override {
        clearBar();
        std::fprintf(stderr, "wexlo-run: %s: %s\n", run.item.input.c_str(), line.c_str());
    }
    void runEnded(const BatchRun&) override { due_ = true; }

    void draw(const BatchRunner& batch) {
        const auto now = std::chrono::steady_clock::now();
        if (!showBar_ || (!due_ && now - drawn_ < std::chrono::milliseconds(500))) return;
        const double elapsed = std::chrono::duration<double>(now - started_).count();
        const std::string line = formatBatchProgress(measureBatchProgress(batch.runs(), elapsed));
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        shown_ = true;
        due_ = false;
        drawn_ = now;
    }
    void clearBar() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
        due_ = true;
    }

private:
    bool showBar_;
    bool verbose_;
    std::FILE* lines_;
    bool shown_ = false;
    bool due_ = true;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_;
};

int runBatch(const RunnerOptions& options, const std::string& output) {
    std::error_code error;
    std::string bare = output;  // "file/" does not name the file to stat
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (fs::exists(bare, error) && !fs::is_directory(bare, error)) {
        return usageError(bare + " is a file; a batch writes into a folder");
    }
    std::string problem;
    const auto inputs = expandInputs(options.inputs, options.recursive, output, problem);
    if (!inputs) return usageError(problem);
    if (inputs->empty()) return usageError("no WAV files in the inputs given");
    const auto plan = planBatch(*inputs, output, problem);
    if (!plan) return usageError(problem);

    const std::string settings = batchSettings(options);
    if (options.pending) {
        // NUL-terminated, for xargs -0 and parallel -0.
        for (const BatchItem& item : plan->items) {
            if (options.force || !isBatchItemFinished(*plan, item, settings)) {
                std::printf("%s%c", item.input.c_str(), '\0');
            }
        }
        return 0;
    }

    // false also when the folder is there, or another batch made it a moment ago:
    // what counts is that it is a folder now.
    fs::create_directories(output, error);
    if (!fs::is_directory(output)) {
        std::fprintf(stderr, "wexlo-run: cannot make the folder %s: %s\n", output.c_str(),
                     error ? error.message().c_str() : "a file of that name is in the way");
        return 1;
    }
    catchStopSignals();
    const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    const int jobs = options.jobs > 0 ? options.jobs : std::max(cores, 1);
    ConsoleBatch console(!options.quiet && isatty(STDERR_FILENO), options.verbose, options.json ? stderr : stdout);
    BatchRunner batch(*plan, {ownProgram(), options.runArguments, settings}, jobs, options.force, console);
    while (batch.step(200)) {
        if (stopSignal != 0 && !batch.cancelled()) batch.cancel(stopSignal);
        console.draw(batch);
    }
    console.clearBar();

    const std::string summary =
        options.json ? formatBatchJson(batch.plan(), batch.runs()) : formatBatchTable(batch.runs());
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
    if (batch.cancelled()) {
        std::fputs("wexlo-run: interrupted; run the same command again to finish the batch\n", stderr);
        return 130;
    }
    return batchExitStatus(batch.runs());
}

}  // namespace

bool usesInputs(const RunnerOptions& options) {
    return !options.inputs.empty() || options.jobs > 0 || options.recursive || (options.force && !options.join) ||
           options.verbose || options.pending;
}

int runInputsJob(const RunnerOptions& options) {
    if (options.inputs.empty())
        return usageError("-j, --recursive, --force, --verbose and --pending need FILE arguments");
    for (const char* name : {"--stereo", "--fl", "--fr"}) {
        if (lastValue(options, name)) {
            return usageError(std::string("FILE arguments and ") + name + " exclude each other");
        }
    }
    const auto output = lastValue(options, "--output");
    if (!output || output->empty()) return usageError("FILE arguments need -o FOLDER (or -o FILE.wav for one file)");
    if (isBatch(options, *output)) {
        if (options.join) return usageError("--join makes the 5.1 file of one run, not of a batch");
        return runBatch(options, *output);
    }

    if (options.jobs > 0 || options.recursive || (options.force && !options.join) || options.verbose) {
        return usageError("-j, --recursive, --force and --verbose are for a batch: -o must name a folder");
    }
    // One file into FILE.wav: the run of --stereo FILE, unchanged.
    RunnerOptions single = options;
    single.values.emplace_back(findValueOption("--stereo"), options.inputs.front());
    return runRunnerJob(single);
}

}  // namespace wexlo
