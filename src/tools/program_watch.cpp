/*
 * Waits for a child process and serves its pipes on the calling thread, in one loop. Each pass
 * checks whether the child has ended, starts or escalates a stop, refills the input chunk once it
 * has been sent, then polls the open pipes briefly. A descriptor of -1 marks a closed pipe
 * throughout, so closing one also takes it out of the polling. Once the child is reaped, output
 * still in the pipes is drained before they are closed, and after a stop the rest of the process
 * group is ended too.
 */
#include "tools/program_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace wexlo {

// Searches backwards, so the first usable number met is the last in the text; an unusable one is
// skipped. In "40% 250%" the 250 is over 100, so the result is 40.
int lastPercentIn(std::string_view text) {
    for (std::size_t at = text.size(); at-- > 0;) {
        if (text[at] != '%') continue;
        std::size_t start = at;
        while (start > 0 && ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == '.')) --start;
        // A decimal part ("12.5%") counts by its whole number.
        std::string_view number = text.substr(start, at - start);
        number = number.substr(0, number.find('.'));
        // ".5%" has no whole part and is skipped; the limit of three digits keeps the sum below
        // from overflowing.
        if (number.empty() || number.size() > 3) continue;
        int value = 0;
        for (char c : number) value = value * 10 + (c - '0');
        if (value <= 100) return value;
    }
    return -1;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGrace = std::chrono::seconds(2);
constexpr std::size_t kChunk = 256 * 1024;

// Loops because a write may take only part of the data. On an error the rest is dropped, and the
// wait goes on regardless.
void copyToOurError(const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= n;
    }
}

void closePipe(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The program and everything it started, unless it left its group.
void signalGroup(pid_t leader, int signal) {
    // A negative pid addresses the whole process group; if that fails, the leader alone is
    // signalled.
    if (::kill(-leader, signal) != 0) ::kill(leader, signal);
}

// Once the leader has gone, what it started may still be ending: it gets the
// rest of the grace time, then SIGKILL.
void finishGroup(pid_t leader, Clock::time_point termSent) {
    // Signal 0 delivers nothing and only tests whether the group still has members.
    while (::kill(-leader, 0) == 0 && Clock::now() - termSent < kGrace) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-leader, SIGKILL);
}

// Holds the state of one wait. The sources are kept by reference and must outlive it.
class Wait {
public:
    Wait(pid_t child, ChildPipes pipes, const WaitSources& sources)
        : child_(child), pipes_(pipes), sources_(sources), buffer_(kChunk) {}

    WatchedExit run() {
        for (;;) {
            // With no pipe, watch, token or stop to attend to, waitpid may block; otherwise it
            // must return at once so the rest of the pass runs.
            const bool looking = pipes_.error >= 0 || pipes_.input >= 0 || pipes_.output >= 0 || stopping_ ||
                                 sources_.watch != nullptr || sources_.cancel != nullptr;
            int status = 0;
            const pid_t ended = ::waitpid(child_, &status, looking ? WNOHANG : 0);
            if (ended == child_) {
                exit_.status = status;
                break;
            }
            if (ended < 0 && errno != EINTR) {
                exit_.waitError = errno;
                break;
            }
            if (ended < 0) continue;
            // A stop already begun by failing streams is not counted as cancelled, because
            // stopping_ is then set.
            if (!stopping_ && stopRequested()) {
                exit_.cancelled = true;
                stop();
            } else if (stopping_ && !killed_ && Clock::now() - termSent_ > kGrace) {
                signalGroup(child_, SIGKILL);
                killed_ = true;
            }
            // Comes before the polling, which asks about the input pipe only when bytes are
            // pending.
            fillInput();
            exchange();
        }
        // What the program wrote before it ended is in the pipes now; a child
        // of its own may still hold them, so only what is there.
        while (pipes_.output >= 0 && readOutput()) {
        }
        while (pipes_.error >= 0 && readError()) {
        }
        closePipe(pipes_.input);
        closePipe(pipes_.output);
        closePipe(pipes_.error);
        // The leader is reaped, but processes it started may remain in its group.
        if (stopping_) finishGroup(child_, termSent_);
        return exit_;
    }

private:
    bool stopRequested() const {
        return (sources_.cancel != nullptr && sources_.cancel->requested()) ||
               (sources_.watch != nullptr && sources_.watch->cancelRequested());
    }

    void stop() {
        if (stopping_) return;
        signalGroup(child_, SIGTERM);
        stopping_ = true;
        termSent_ = Clock::now();
        // Nothing more goes in; what comes out is read until the program has gone.
        closePipe(pipes_.input);
    }

    void streamsFailed() {
        // The first problem is kept. The fallback text keeps the field from staying empty, which
        // readOutput relies on to stop passing data on.
        if (exit_.streamProblem.empty()) exit_.streamProblem = sources_.streams->problem();
        if (exit_.streamProblem.empty()) exit_.streamProblem = "its streams failed";
        stop();
    }

    // Asks for a new chunk only when the last one is fully sent. A negative count from feed is a
    // failure, zero is the end.
    void fillInput() {
        if (pipes_.input < 0 || pendingAt_ < pending_.size()) return;
        pending_.resize(kChunk);
        const long long n = sources_.streams->feed(pending_.data(), pending_.size());
        pending_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        pendingAt_ = 0;
        if (n < 0) {
            streamsFailed();
        } else if (n == 0) {
            closePipe(pipes_.input);  // the end of its input
        }
    }

    void writeInput() {
        // MSG_NOSIGNAL turns a closed reader into an error instead of a SIGPIPE that could end our
        // process. A partial send just moves pendingAt_ on.
        const ssize_t n = ::send(pipes_.input, pending_.data() + pendingAt_, pending_.size() - pendingAt_,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            pendingAt_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // It stopped reading; how it ended tells why.
            closePipe(pipes_.input);
        }
    }

    // False when there is nothing more to read now.
    bool readOutput() {
        const ssize_t n = ::read(pipes_.output, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) closePipe(pipes_.output);
            return false;
        }
        // After a stream failure the output is still read but discarded, so the program does not
        // block on a full pipe while ending.
        if (exit_.streamProblem.empty() && !sources_.streams->take(buffer_.data(), static_cast<std::size_t>(n))) {
            streamsFailed();
        }
        return true;
    }

    bool readError() {
        const ssize_t n = ::read(pipes_.error, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) {
            // Closed (it may still run), or nothing there now.
            if (n == 0 || errno != EAGAIN) closePipe(pipes_.error);
            return false;
        }
        copyToOurError(buffer_.data(), n);
        const int percent = lastPercentIn(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
        // Repeats of the same percentage are not reported again.
        if (percent >= 0 && percent != lastPercent_ && sources_.watch != nullptr) {
            lastPercent_ = percent;
            sources_.watch->programProgress(percent);
        }
        return true;
    }

    // One round of waiting on the pipes; a short one, so that the program's
    // end and a request to stop are seen soon.
    void exchange() {
        pollfd entries[3];
        nfds_t count = 0;
        const int input = pipes_.input >= 0 && pendingAt_ < pending_.size() ? static_cast<int>(count++) : -1;
        if (input >= 0) entries[input] = {pipes_.input, POLLOUT, 0};
        const int output = pipes_.output >= 0 ? static_cast<int>(count++) : -1;
        if (output >= 0) entries[output] = {pipes_.output, POLLIN, 0};
        const int error = pipes_.error >= 0 ? static_cast<int>(count++) : -1;
        if (error >= 0) entries[error] = {pipes_.error, POLLIN, 0};
        if (count == 0) {
            // With nothing to poll, this pause keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        if (::poll(entries, count, 20) <= 0) return;
        // Any event counts, including hang-up and error, so the call that follows can notice them
        // and close the pipe.
        if (input >= 0 && entries[input].revents != 0) writeInput();
        if (output >= 0 && entries[output].revents != 0) readOutput();
        if (error >= 0 && entries[error].revents != 0) readError();
    }

    pid_t child_;
    ChildPipes pipes_;
    const WaitSources& sources_;
    WatchedExit exit_;
    std::vector<char> buffer_;
    std::vector<char> pending_;
    std::size_t pendingAt_ = 0;
    int lastPercent_ = -1;
    bool stopping_ = false;
    bool killed_ = false;
    Clock::time_point termSent_{};
};

}  // namespace

WatchedExit waitWatched(pid_t child, ChildPipes pipes, const WaitSources& sources) {
    return Wait(child, pipes, sources).run();
}

}  // namespace wexlo
