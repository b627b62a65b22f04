#pragma once
// Runs one command line and tells how it ended. The real one is
// CommandInterpreter; tests put a recorder in its place.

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

    bool succeeded() const { return outcome == Outcome::Exited && exitStatus == 0; }
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the line, waits until it has ended.
    virtual CommandResult run(const std::string& commandLine) = 0;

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
