#pragma once
// Watching an outside program while the interpreter waits for it: its start,
// the percentage it prints on standard error, a request to stop it, and the
// streams of a program that reads its input from us and writes its output to us.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/command_runner.h"
#include "base/interrupts.h"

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

// Our ends of a started program's pipes; -1 for those it was not given.
struct ChildPipes {
    int error = -1;   // reads its standard error (with a watch)
    int input = -1;   // writes its standard input (with streams)
    int output = -1;  // reads its standard output (with streams)
};

// What the wait looks at besides the program.
struct WaitSources {
    ProgramWatch* watch = nullptr;        // gets the percentages; may ask to stop
    const CancelToken* cancel = nullptr;  // the run's token; set, it stops the program
    CommandStreams* streams = nullptr;    // feeds `input`, takes `output`
};

// How a watched wait ended.
struct WatchedExit {
    int status = 0;             // as waitpid gives it
    bool cancelled = false;     // the program was stopped on request
    int waitError = 0;          // errno when waiting failed
    std::string streamProblem;  // the program was stopped because its streams failed
};

// Waits for `child`, which leads a process group of its own, while it copies
// its standard error on to ours (reading it for percentages), feeds its input
// and takes its output. A request to stop, or streams that fail, stop the
// whole group: SIGTERM first, SIGKILL to what is left of it two seconds
// later. Returns once the program has ended and all it wrote has been taken;
// closes the pipes.
WatchedExit waitWatched(pid_t child, ChildPipes pipes, const WaitSources& sources);

}  // namespace wexlo
