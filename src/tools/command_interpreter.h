#pragma once
// Our own small command interpreter in place of the Windows one.
// It splits a command line the way the Windows command line does, runs its
// built-in del, ren, copy and move itself, and starts every other program
// directly from an argument vector (posix_spawnp), never through a shell.

#include <string>
#include <vector>

#include "tools/command_runner.h"

namespace wexlo {

// Splits a line into arguments: blanks separate, double quotes group and may
// stand inside an argument (/Lf"a b.wav" is the one argument /Lfa b.wav), and
// "" gives an empty argument.
std::vector<std::string> splitCommandLine(const std::string& line);

class CommandInterpreter : public CommandRunner {
public:
    CommandResult run(const std::string& commandLine) override;
};

}  // namespace wexlo
