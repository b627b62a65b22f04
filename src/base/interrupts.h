#pragma once
// Stopping a run from outside it: the window's close box, or a signal
// (Ctrl-C, SIGTERM, SIGHUP) in the runner. The run, its operators and the
// command interpreter look at the token between steps and while they wait for
// an outside program; once it is set they stop, and the run removes every file
// it made that is not a finished channel file.

#include <atomic>

namespace wexlo {

class CancelToken {
public:
    // Asks the run to stop. Safe from any thread and from a signal handler;
    // `signal` is the signal that asked, 0 for the window.
    void request(int signal = 0) noexcept { state_.store(signal, std::memory_order_relaxed); }
    bool requested() const noexcept { return state_.load(std::memory_order_relaxed) != kNone; }
    // The signal that asked, 0 when it was not a signal.
    int signal() const noexcept {
        const int value = state_.load(std::memory_order_relaxed);
        return value == kNone ? 0 : value;
    }
    // Ready for the next run.
    void reset() noexcept { state_.store(kNone, std::memory_order_relaxed); }

private:
    static constexpr int kNone = -1;
    std::atomic<int> state_{kNone};
};

// SIGINT, SIGTERM and SIGHUP set `token` instead of ending the process, and a
// closed output pipe is no reason to die (SIGPIPE is ignored; writes then fail,
// and the caller treats that as the end of its output). Also ignoreFileSizeSignal.
void installInterruptHandlers(CancelToken& token);

// A file-size limit (ulimit -f) reached is a failed write, as a full disk is,
// not the end of the process: SIGXFSZ would kill it before it could remove its
// unfinished files and its lock. Ignored, the write fails with EFBIG and the
// run reports and cleans up. Outside programs inherit the setting.
void ignoreFileSizeSignal();

}  // namespace wexlo
