#pragma once
// Runs the items of a batch plan as child processes, at most `jobs` at once.
// Each run is the single-input runner in a process of its own: the run keeps
// process-wide state and its own signal handling, and one run that crashes
// takes no other with it. Its standard output and error become FOLDER/<name>.log.
//
// No thread and no signal handler: the caller calls step() until it returns
// false (the command line from its main loop, a window from a timer or a
// worker thread) and cancel() to stop.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/private_folder.h"
#include "batch/batch_plan.h"
#include "batch/batch_workspace.h"

namespace wexlo {

enum class BatchResult { Waiting, Running, Succeeded, Failed, Skipped, Interrupted };

// "not run", "running", "succeeded", "failed", "skipped", "interrupted".
const char* batchResultText(BatchResult result);

struct BatchRun {
    BatchItem item;
    BatchResult result = BatchResult::Waiting;
    double wallSeconds = 0.0;
    int exitStatus = 0;                       // the run's exit status, 128 + the signal that ended it
    std::vector<std::string> failedChannels;  // as the run named them
    std::string problem;                      // what the batch itself could not do for this run
};

// The program every run starts and its arguments; the batch adds
// "--stereo INPUT -o OUTPUT -q" for each input.
struct BatchCommand {
    std::string program;
    std::vector<std::string> arguments;
    // What the runs are made with, one value a line, as the record of each
    // run keeps it (batch_recipe.h); empty: the arguments stand for it.
    std::string settings{};
};

class BatchListener {
public:
    virtual ~BatchListener() = default;
    // One whole line of a run's output, as written to its log.
    virtual void runLine(const BatchRun&, const std::string&) {}
    virtual void runStarted(const BatchRun&) {}
    // The input waits for another run making its files ("waiting: another
    // run is making FOLDER/<name>_*.wav"), told once; not written to its log.
    virtual void runWaiting(const BatchRun& run, const std::string& line) { runLine(run, line); }
    virtual void runEnded(const BatchRun&) {}
};

class BatchRunner {
public:
    // Items an earlier batch made from the same input and settings are
    // skipped unless `force`.
    BatchRunner(BatchPlan plan, BatchCommand command, int jobs, bool force, BatchListener& listener);
    // Stops the runs still going and waits for them.
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Starts runs up to the limit, then waits at most `timeoutMs` for output
    // or an ending and handles it. False once no run is going and none is to start.
    bool step(int timeoutMs);
    // Starts no more runs and sends `signal` to each running one (and the
    // programs it started); they end as "interrupted", the rest stay waiting ("not run"),
    // those waiting for another run's end included.
    void cancel(int signal);

    bool cancelled() const { return cancelled_; }
    const BatchPlan& plan() const { return plan_; }
    const std::vector<BatchRun>& runs() const { return runs_; }

private:
    struct Child {
        std::size_t index;
        pid_t pid = -1;
        int output = -1;  // read end of the run's standard output and error
        int log = -1;
        bool ended = false;  // output closed
        bool reaped = false;
        int status = 0;
        std::string partial;  // output after the last line end
        BatchWorkspace workspace;
        // Held from before the workspace is made until its files are moved
        // out: the lock a single run into FOLDER/<name>.wav would take.
        std::unique_ptr<OutputLock> lock;
        std::string recipe;  // taken when the run starts, written when it succeeds
        std::chrono::steady_clock::time_point start;
    };

    void start(std::size_t index);
    void readOutput(Child& child);
    void takeLine(Child& child, const std::string& line);
    void finish(Child& child);
    void fail(std::size_t index, const std::string& problem, bool writeLog = true);
    void retryDeferred();

    BatchPlan plan_;
    BatchCommand command_;
    std::string settings_;
    std::size_t jobs_;
    bool force_;
    BatchListener& listener_;
    std::vector<BatchRun> runs_;
    std::vector<Child> children_;
    std::size_t next_ = 0;
    // Inputs whose files another run (a batch, or a single run) is making:
    // started when it has ended, or skipped when it made them.
    std::vector<std::size_t> deferred_;
    std::vector<std::size_t> told_;  // those whose wait has been told
    std::chrono::steady_clock::time_point retryAt_;
    bool cancelled_ = false;
};

}  // namespace wexlo
