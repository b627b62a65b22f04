#pragma once
// What the two AC3 programs do around their own argument parsing: report and exit.

#include <string>
#include <vector>

#include "encoders/ac3_job.h"

namespace wexlo {

inline constexpr int kExitEncodingFailed = 1;
inline constexpr int kExitBadCommandLine = 2;

std::vector<std::string> ArgumentsOf(int argc, char** argv);

// A lone --version or --help: prints the version or the usage line on standard
// output and gives true, the caller then exits with 0. Any other arguments give false.
bool AnswerInfoOption(const char* program, const char* usage, const std::vector<std::string>& args);

// "<program>: <message>" and the usage line on standard error; gives kExitBadCommandLine.
int RejectCommandLine(const char* program, const char* usage, const std::string& message);

// Encodes the job; a failure is told on standard error. Gives the exit status.
int RunEncoding(const char* program, const Ac3Job& job);

}  // namespace wexlo
