#pragma once
// Runs one command line and tells how it ended. The real one is
// CommandInterpreter; tests put a recorder in its place.

#include <cstddef>
#include <string>

namespace wexlo {

struct CommandResult {
    enum class Outcome {
        Exited,      // the program ran; exitStatus holds its status
        Signalled,   // the program was ended by a signal; exitStatus holds the signal
        NotStarted,  // the program could not be started (or a built-in command failed)
        Refused      // the line was not run: a value held a double quote, or it was malformed
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = 0;
    std::string message;  // why it did not start, or was refused, or what a built-in command could not do
    int systemError = 0;  // the errno of a program that could not be started (ENOENT: no such program)

    bool succeeded() const { return outcome == Outcome::Exited && exitStatus == 0; }
};

// What a program run with streams reads on its standard input and what is
// done with what it writes on its standard output.
class CommandStreams {
public:
    virtual ~CommandStreams() = default;
    // Up to `size` bytes of what the program reads next: the count, 0 at the
    // end, or -1 when they cannot be had (the program is then stopped).
    virtual long long feed(char* buffer, std::size_t size) = 0;
    // The next `size` bytes the program wrote; false when they cannot be kept
    // (the program is then stopped).
    virtual bool take(const char* data, std::size_t size) = 0;
    // Why feed or take failed, for the result's message.
    virtual std::string problem() const = 0;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the line, waits until it has ended.
    virtual CommandResult run(const std::string& commandLine) = 0;

    // Runs the line with its standard input fed from `streams` and its
    // standard output handed to it, and waits until it has ended and all it
    // wrote has been taken. A runner that cannot give a program streams
    // refuses the line.
    virtual CommandResult runStreamed(const std::string& commandLine, CommandStreams& streams) {
        static_cast<void>(streams);
        return {CommandResult::Outcome::Refused, 0, "Refused to run the command: it needs streams: " + commandLine};
    }

    // A run may start a command ahead of the place it has in the log: it runs
    // it through carrier() and, when the command's turn comes, tells this
    // runner how it ended, just before it logs the command's line. A runner
    // that only carries commands out needs neither.
    virtual CommandRunner& carrier() { return *this; }
    virtual void ranEarlier(const std::string& commandLine, const CommandResult& result) {
        static_cast<void>(commandLine);
        static_cast<void>(result);
    }
};

}  // namespace wexlo
