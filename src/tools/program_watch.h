#pragma once
// Watching an outside program while the interpreter waits for it: its start,
// the percentage it prints on standard error, and a request to stop it.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace wexlo {

// Implemented by whoever shows the program's progress (the window). Called on
// the thread that runs the command.
class ProgramWatch {
public:
    virtual ~ProgramWatch() = default;
    virtual void programStarted(const std::string& program) = 0;
    // 0 to 100, each time the program prints a new percentage.
    virtual void programProgress(int percent) = 0;
    virtual void programEnded() = 0;
    // Checked several times a second while the program runs, and before a
    // program is started: true stops it (and starts no further program).
    virtual bool cancelRequested() = 0;
};

// The last percentage in a piece of a program's output ("... 42% (..." gives
// 42); -1 when it holds none.
int lastPercentIn(std::string_view text);

// How a watched wait ended.
struct WatchedExit {
    int status = 0;          // as waitpid gives it
    bool cancelled = false;  // the program was stopped on request
    int waitError = 0;       // errno when waiting failed
};

// Waits for `child` while reading its standard error from `errorPipe` (copied
// on to our own standard error, and read for percentages), and stops it when
// cancellation is requested: SIGTERM first, SIGKILL if it is still running
// two seconds later. Closes `errorPipe`.
WatchedExit waitWatched(pid_t child, int errorPipe, ProgramWatch& watch);

}  // namespace wexlo
