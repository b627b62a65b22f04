#include "tools/program_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace wexlo {

int lastPercentIn(std::string_view text) {
    for (std::size_t at = text.size(); at-- > 0;) {
        if (text[at] != '%') continue;
        std::size_t start = at;
        while (start > 0 && ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == '.')) --start;
        // A decimal part ("12.5%") counts by its whole number.
        std::string_view number = text.substr(start, at - start);
        number = number.substr(0, number.find('.'));
        if (number.empty() || number.size() > 3) continue;
        int value = 0;
        for (char c : number) value = value * 10 + (c - '0');
        if (value <= 100) return value;
    }
    return -1;
}

namespace {

void copyToOurError(const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= n;
    }
}

}  // namespace

WatchedExit waitWatched(pid_t child, int errorPipe, ProgramWatch& watch) {
    using Clock = std::chrono::steady_clock;
    WatchedExit exit;
    bool pipeOpen = errorPipe >= 0;
    int lastPercent = -1;
    Clock::time_point termSent{};
    bool termed = false;
    bool killed = false;
    char buffer[4096];

    for (;;) {
        const pid_t ended = ::waitpid(child, &exit.status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) {
            exit.waitError = errno;
            break;
        }
        if (!termed && watch.cancelRequested()) {
            ::kill(child, SIGTERM);
            termed = true;
            exit.cancelled = true;
            termSent = Clock::now();
        } else if (termed && !killed && Clock::now() - termSent > std::chrono::seconds(2)) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        if (!pipeOpen) {
            ::usleep(50000);
            continue;
        }
        pollfd entry{errorPipe, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 100);
        if (ready <= 0) continue;
        const ssize_t n = ::read(errorPipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The program closed its standard error; it may still run.
            pipeOpen = false;
            continue;
        }
        copyToOurError(buffer, n);
        const int percent = lastPercentIn(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (percent >= 0 && percent != lastPercent) {
            lastPercent = percent;
            watch.programProgress(percent);
        }
    }
    // What the program wrote last; a child of its own may still hold the
    // pipe, so only what is there now.
    while (pipeOpen) {
        pollfd entry{errorPipe, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0) break;
        const ssize_t n = ::read(errorPipe, buffer, sizeof buffer);
        if (n <= 0) break;
        copyToOurError(buffer, n);
    }
    if (errorPipe >= 0) ::close(errorPipe);
    return exit;
}

}  // namespace wexlo
