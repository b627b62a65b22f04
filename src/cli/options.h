#pragma once
// The command line of wexlo-run.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wexlo {

struct RunnerOptions {
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool readConfig = true;
    std::optional<std::string> project;
    std::optional<std::string> polish;  // --polish: convert and print, run nothing
    int encode = 0;                     // 0: none, 1: first AC3 encoder, 2: second
    // Option name and value, in the order given; applied after the project file.
    std::vector<std::pair<std::string, std::string>> values;
};

// Parses argv[1..]; on a usage error returns the message in `error`.
std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char* const kRunnerUsage;

}  // namespace wexlo
