/*
 * Drives the runs as a state machine that moves only when step() is called. start() takes the
 * input's lock, drops the old recipe, prepares a workspace and spawns the program; readOutput()
 * and takeLine() carry its output from a pipe to the log and the listener; finish() collects the
 * files and settles the result. Inputs locked by others go to deferred_, which retryDeferred()
 * looks at again. An index into runs_ ties a child or a deferred input to its BatchRun, and runs_
 * keeps its size after construction, so references into it stay valid.
 */
#include "batch/batch_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_checks.h"
#include "batch/batch_recipe.h"

extern char** environ;

namespace wexlo {

namespace {

// Must match the start of the line the run prints when channels fail; takeLine() reads the names
// after it.
const char* const kIncompleteRun = "Error: The run did not complete: ";

// How often an input that another run is making is looked at again.
constexpr std::chrono::milliseconds kRetryEvery{500};

// Goes on after short writes and interrupted calls. A negative descriptor writes nothing, which
// lets fail() call it even when the log could not be opened.
void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (fd >= 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // a full disk: the run goes on, the log is short
        written += static_cast<std::size_t>(n);
    }
}

// "FL, FR" gives {"FL", "FR"}; an empty text gives one empty item, since the loop also runs with
// at equal to the size.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = text.find(", ", at);
        items.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 2;
    }
    return items;
}

// Starts the program with its output on `output` and standard input empty,
// in a process group of its own: a Ctrl-C at the terminal reaches only the
// batch, which passes it on to each run once. The run gets the input's lock
// as descriptor 3: should the batch be killed, the run it leaves behind
// still holds the lock, and no later batch works in its folder meanwhile.
pid_t spawnRun(const std::string& program, const std::vector<std::string>& arguments, int output, int lock) {
    std::vector<char*> argv;
    // The pointers borrow from program and arguments, which outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    // A copy above 3 first: dup2 onto the descriptor itself would keep its close-on-exec flag.
    const int lockCopy = ::fcntl(lock, F_DUPFD_CLOEXEC, 10);
    if (lockCopy >= 0) posix_spawn_file_actions_adddup2(&actions, lockCopy, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec and a blocked mask is inherited, so both are reset;
    // otherwise a run could miss the signal cancel() sends.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 means a new group whose id is the child's pid, which is why cancel() can signal
    // -child.pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (lockCopy >= 0) ::close(lockCopy);
    if (failure != 0) {
        // posix_spawn returns its error instead of setting errno; it is stored last because the
        // cleanup calls above may change errno.
        errno = failure;
        return -1;
    }
    return pid;
}

}  // namespace

const char* batchResultText(BatchResult result) {
    switch (result) {
        case BatchResult::Waiting: return "not run";
        case BatchResult::Running: return "running";
        case BatchResult::Succeeded: return "succeeded";
        case BatchResult::Failed: return "failed";
        case BatchResult::Skipped: return "skipped";
        case BatchResult::Interrupted: return "interrupted";
    }
    return "";
}

// Decides the skips once, before anything runs, and fills runs_ in plan order. A job count below 1
// becomes 1. settings_ is initialised from command_, so command_ must stay declared before it.
BatchRunner::BatchRunner(BatchPlan plan, BatchCommand command, int jobs, bool force, BatchListener& listener)
    : plan_(std::move(plan)),
      command_(std::move(command)),
      settings_(command_.settings.empty() ? settingsFromArguments(command_.arguments) : command_.settings),
      jobs_(static_cast<std::size_t>(std::max(jobs, 1))),
      force_(force),
      listener_(listener) {
    for (const BatchItem& item : plan_.items) {
        BatchRun run;
        run.item = item;
        if (!force && isBatchItemFinished(plan_, item, settings_)) run.result = BatchResult::Skipped;
        runs_.push_back(std::move(run));
    }
}

BatchRunner::~BatchRunner() {
    if (children_.empty()) return;
    cancel(SIGTERM);
    // step() must go on until it returns false, so that the children are reaped, their logs
    // finished and their locks released.
    while (step(100)) {
    }
}

// Only sends the signal and sets the flag; later step() calls collect the endings. A reaped child
// is passed over because its pid may already belong to another process. If the group cannot be
// signalled, the process alone is tried.
void BatchRunner::cancel(int signal) {
    cancelled_ = true;
    for (const Child& child : children_) {
        if (!child.reaped && ::kill(-child.pid, signal) != 0) ::kill(child.pid, signal);
    }
}

// Ends an item that has no child. With writeLog the log is replaced by the problem; without it the
// log is left alone, as when the lock was not obtained and the file may be another run's.
void BatchRunner::fail(std::size_t index, const std::string& problem, bool writeLog) {
    BatchRun& run = runs_[index];
    run.result = BatchResult::Failed;
    run.problem = problem;
    if (!writeLog) return listener_.runEnded(run);
    const std::string log = batchLogPath(plan_, run.item);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    writeAll(fd, "Error: " + problem + "\nResult: failed\n");
    if (fd >= 0) ::close(fd);
    listener_.runEnded(run);
}

void BatchRunner::start(std::size_t index) {
    BatchRun& run = runs_[index];
    // Another batch, or a single run, making the same files: its workspace,
    // log and files are left alone.
    auto lock = std::make_unique<OutputLock>();
    const std::string base = plan_.folder + "/" + run.item.name;
    if (!lock->acquire(base)) {
        // EWOULDBLOCK means someone else holds the lock; other errors would not pass by waiting,
        // so they fail the item.
        if (errno != EWOULDBLOCK) return fail(index, "cannot lock " + base + "_*.wav: " + systemReason(errno), false);
        // Waited for: once the other run ends, this input is made or skipped.
        if (std::find(told_.begin(), told_.end(), index) == told_.end()) {
            told_.push_back(index);
            listener_.runWaiting(run, "waiting: another run is making " + base + "_*.wav");
        }
        deferred_.push_back(index);
        retryAt_ = std::chrono::steady_clock::now() + kRetryEvery;
        return;
    }
    // Taken before the run reads the input: if the file changes meanwhile, the stored recipe no
    // longer matches and a later batch makes the item again.
    const auto recipe = makeRecipe(run.item.input, settings_);
    if (!recipe) return fail(index, "cannot read " + run.item.input + ": " + systemReason(errno));
    std::string problem;
    // What stands on file is no longer what the folder holds once the run begins.
    removeRecipe(plan_, run.item);
    const auto workspace = prepareWorkspace(plan_, run.item, problem);
    if (!workspace) return fail(index, problem);

    Child child;
    child.index = index;
    child.workspace = *workspace;
    child.lock = std::move(lock);
    child.recipe = *recipe;
    const std::string log = batchLogPath(plan_, run.item);
    child.log = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (child.log < 0) return fail(index, "cannot write " + log + ": " + systemReason(errno));
    int ends[2];
    // Close-on-exec keeps runs started later from inheriting this pipe's write end, which would
    // hold it open after this run has ended.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(child.log);
        return fail(index, std::string("cannot start a run: ") + systemReason(errno));
    }
    std::vector<std::string> arguments = command_.arguments;
    for (const std::string& argument :
         {std::string("--stereo"), workspace->input, std::string("-o"), workspace->output, std::string("-q")}) {
        // The run writes into the workspace, not the output folder; finish() brings the files out.
        arguments.push_back(argument);
    }
    writeAll(child.log, kBatchInputLine + run.item.input + "\n");
    child.pid = spawnRun(command_.program, arguments, ends[1], child.lock->descriptor());
    // Saved at once, since close() may change errno. The batch's own write end is then closed, as
    // the pipe would otherwise never report its end.
    const int spawnError = errno;
    ::close(ends[1]);
    if (child.pid < 0) {
        ::close(ends[0]);
        ::close(child.log);
        return fail(index, "cannot start " + command_.program + ": " + systemReason(spawnError));
    }
    child.output = ends[0];
    child.start = std::chrono::steady_clock::now();
    run.result = BatchResult::Running;
    children_.push_back(std::move(child));
    listener_.runStarted(run);
}

// Logs a line before the listener hears of it, and picks up the failed channels when it is the
// run's closing error.
void BatchRunner::takeLine(Child& child, const std::string& line) {
    BatchRun& run = runs_[child.index];
    writeAll(child.log, line + "\n");
    if (line.rfind(kIncompleteRun, 0) == 0) run.failedChannels = splitList(line.substr(std::strlen(kIncompleteRun)));
    listener_.runLine(run, line);
}

// Reads once per call, at most 4096 bytes, so one talkative run does not hold up the others. Whole
// lines are passed on and the rest waits in partial: "ab\ncd" passes "ab" and keeps "cd".
void BatchRunner::readOutput(Child& child) {
    char buffer[4096];
    const ssize_t n = ::read(child.output, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The last line may lack a line end, so it is passed on when the output closes.
        if (!child.partial.empty()) takeLine(child, child.partial);
        child.partial.clear();
        child.ended = true;
        return;
    }
    child.partial.append(buffer, static_cast<std::size_t>(n));
    std::size_t from = 0;
    for (std::size_t end = child.partial.find('\n'); end != std::string::npos; end = child.partial.find('\n', from)) {
        takeLine(child, child.partial.substr(from, end - from));
        from = end + 1;
    }
    child.partial.erase(0, from);
}

// Needs a child that is both reaped and at the end of its output: the status must be known and the
// last lines logged before the result is written.
void BatchRunner::finish(Child& child) {
    BatchRun& run = runs_[child.index];
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.start).count();
    if (WIFEXITED(child.status))
        run.exitStatus = WEXITSTATUS(child.status);
    else if (WIFSIGNALED(child.status))
        run.exitStatus = 128 + WTERMSIG(child.status);

    // A run that exits with 0 after cancel() still counts as succeeded, because its work was
    // complete.
    if (run.exitStatus == 0)
        run.result = BatchResult::Succeeded;
    else
        run.result = cancelled_ ? BatchResult::Interrupted : BatchResult::Failed;

    std::string problem;
    // Done for failed and interrupted runs too. A problem here turns a success into a failure but
    // leaves the other results as they are.
    if (!collectWorkspace(plan_, child.workspace, problem)) {
        writeAll(child.log, "Error: " + problem + "\n");
        run.problem = problem;
        if (run.result == BatchResult::Succeeded) run.result = BatchResult::Failed;
    }
    // Written only after the files are collected, so a recipe on file never describes files that
    // are still in the workspace.
    if (run.result == BatchResult::Succeeded && !writeRecipe(plan_, run.item, child.recipe, problem)) {
        writeAll(child.log, "Error: " + problem + "\n");
        run.problem = problem;
        run.result = BatchResult::Failed;
    }
    // Written last, once the files are in place: a resumed batch trusts this line.
    if (run.result == BatchResult::Succeeded)
        writeAll(child.log, std::string(kBatchSuccessLine) + "\n");
    else if (run.result == BatchResult::Interrupted)
        writeAll(child.log, "Result: interrupted\n");
    else
        writeAll(child.log, "Result: failed (exit status " + std::to_string(run.exitStatus) + ")\n");
    ::close(child.log);
    ::close(child.output);
    // Released after files, recipe and log are in place, so a run waiting for the lock finds them
    // complete.
    child.lock->release();
    listener_.runEnded(run);
}

bool BatchRunner::step(int timeoutMs) {
    // Only children fill the limit. An item that is skipped, deferred or fails to start takes no
    // slot, and the loop moves on to the next.
    while (!cancelled_ && children_.size() < jobs_ && next_ < runs_.size()) {
        const std::size_t index = next_++;
        if (runs_[index].result == BatchResult::Waiting) start(index);
    }
    retryDeferred();
    if (children_.empty()) {
        // Only skipped or failed-to-start items were left, or the batch was stopped,
        // or what is left waits for other runs.
        if (cancelled_ || deferred_.empty()) return !cancelled_ && next_ < runs_.size();
        // Sleeps until the next retry but no longer than the caller allows: 320 ms to go with a
        // timeout of 100 sleeps 100, and a time already past sleeps 0.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - std::chrono::steady_clock::now());
        ::poll(nullptr, 0, static_cast<int>(std::clamp<long long>(wait.count(), 0, timeoutMs)));
        return true;
    }

    std::vector<pollfd> waiting;
    bool awaitingExit = false;
    for (const Child& child : children_) {
        // Closed outputs are left out, as poll() would report their hang-up at once every time and
        // the loop would spin.
        if (!child.ended)
            waiting.push_back({child.output, POLLIN, 0});
        else
            awaitingExit = true;
    }
    // A run whose output has closed is about to end: look again soon.
    const int timeout = awaitingExit ? std::min(timeoutMs, 10) : timeoutMs;
    if (::poll(waiting.data(), waiting.size(), timeout) > 0) {
        for (const pollfd& ready : waiting) {
            if (ready.revents == 0) continue;
            for (Child& child : children_) {
                if (child.output == ready.fd && !child.ended) readOutput(child);
            }
        }
    }

    // Exit and end of output can come in either order, so a child is finished in the first step
    // that has seen both.
    for (Child& child : children_) {
        if (!child.reaped && ::waitpid(child.pid, &child.status, WNOHANG) == child.pid) child.reaped = true;
        if (child.reaped && child.ended) finish(child);
    }
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](const Child& child) { return child.reaped && child.ended; }),
                    children_.end());
    return !children_.empty() || (!cancelled_ && (next_ < runs_.size() || !deferred_.empty()));
}

// Does nothing until a slot is free and the retry time has come.
void BatchRunner::retryDeferred() {
    const auto now = std::chrono::steady_clock::now();
    if (cancelled_ || deferred_.empty() || children_.size() >= jobs_ || now < retryAt_) return;
    retryAt_ = now + kRetryEvery;
    std::vector<std::size_t> waiting;
    // Swapped out first because start() may push the same index back onto deferred_, which must
    // not happen to the list being walked.
    waiting.swap(deferred_);
    for (const std::size_t index : waiting) {
        BatchRun& run = runs_[index];
        if (children_.size() >= jobs_) {
            deferred_.push_back(index);
        } else if (!force_ && isBatchItemFinished(plan_, run.item, settings_)) {
            run.result = BatchResult::Skipped;  // the other run made it
            listener_.runEnded(run);
        } else {
            start(index);
        }
    }
}

}  // namespace wexlo
