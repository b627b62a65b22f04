#pragma once
// Our own small command interpreter in place of the Windows one.
// It splits a command line the way the Windows command line does, runs its
// built-in del, ren, copy and move itself, and starts every other program
// directly from an argument vector (posix_spawnp), never through a shell.

#include <string>
#include <vector>

#include "base/command_runner.h"
#include "base/interrupts.h"

namespace wexlo {

class ProgramWatch;

// Splits a line into arguments: blanks separate, double quotes group and may
// stand inside an argument (/Lf"a b.wav" is the one argument /Lfa b.wav), and
// "" gives an empty argument.
//
// The rule in full:
// - blanks (space, tab) outside quotes end an argument; runs of them count as
//   one, and blanks at either end of the line give no argument;
// - a double quote switches grouping on or off and is itself dropped; an
//   argument exists as soon as it has a character or a quote;
// - a backslash is an ordinary character, so paths keep every character;
// - a quote left open groups up to the end of the line.
// Lines whose quotes are not plain value delimiters (see quotesDelimitValues)
// are refused by the interpreter before they are split.
std::vector<std::string> splitCommandLine(const std::string& line);

// True when every double quote of the line opens or closes a quoted value:
// the quotes pair up, and each closing quote ends its argument (a blank or the
// end of the line follows it). Callers enclose every value in quotes, so a
// line that fails this has a value containing a double quote.
bool quotesDelimitValues(const std::string& line);

// The arguments the interpreter runs: the split line without a leading
// "cmd.exe /c" (both words case-insensitive). The first is the command.
std::vector<std::string> commandArguments(const std::string& line);

// A line for the log that says how a command failed: the result's own message
// when it has one, otherwise a sentence made from the outcome, naming program
// (the command's first argument).
std::string describeFailure(const CommandResult& result, const std::string& program);

// Runs one command line and waits for it.
// - The built-ins del, ren, copy and move (names case-insensitive, written
//   without quotes) run in this process: Exited with status 0, or status 1
//   and a message saying what could not be done. See builtin_commands.h.
// - Any other first argument is a program started with posix_spawnp (a bare
//   name is looked up on PATH) with the remaining arguments, in a process
//   group of its own, with an empty standard input; its environment is ours
//   with SOX_OPTS set to "-R -D" (the same bytes from SoX on every run).
//   Exited with its status, Signalled with the signal, or NotStarted with the
//   reason when it could not be started.
// - Refused, not run, when quotesDelimitValues fails.
//
// With a cancel token, a program still running when the token is set is
// stopped with its whole process group, so with whatever it started: SIGTERM,
// then SIGKILL to what is left two seconds later. The result is Signalled;
// once the token is set no further line is run (Refused).
class CommandInterpreter : public CommandRunner {
public:
    explicit CommandInterpreter(const CancelToken* cancel = nullptr) : cancel_(cancel) {}
    CommandResult run(const std::string& commandLine) override;
    // The same for a program that reads its standard input from `streams`
    // and writes its standard output to it; built-ins are refused. A failure
    // of the streams stops the program and fails the result, with the
    // streams' problem in its message.
    CommandResult runStreamed(const std::string& commandLine, CommandStreams& streams) override;

    // Programs started from now on report to `watch` and can be cancelled
    // through it (a cancelled program ends as Signalled with a "Cancelled: "
    // message; none starts while cancellation is requested). nullptr: none.
    void setWatch(ProgramWatch* watch) { watch_ = watch; }
    void setCancelToken(const CancelToken* cancel) { cancel_ = cancel; }

private:
    CommandResult runLine(const std::string& commandLine, CommandStreams* streams);

    const CancelToken* cancel_;
    ProgramWatch* watch_ = nullptr;
};

}  // namespace wexlo
