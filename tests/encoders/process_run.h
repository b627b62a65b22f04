#pragma once
// Runs a program from an argument vector and collects its exit status and output.

#include <filesystem>
#include <string>
#include <vector>

namespace wexlo::testing {

struct ProcessResult {
    int exitCode = -1;  // -1: could not start; 128 + n: ended by signal n
    std::string out;
    std::string err;
};

// Standard output and error go through files in scratch, so large outputs cannot block.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& scratch);

}  // namespace wexlo::testing
