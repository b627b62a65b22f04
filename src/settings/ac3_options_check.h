#pragma once
// The two AC3 options as typed: what is wrong with a value, or "" when it is
// fine. Empty means not set, which is fine.

#include <string>

namespace wexlo {

std::string ac3BitRateProblem(const std::string& text);  // an AC3 bit rate in kb/s, 32 to 640
std::string dialNormProblem(const std::string& text);    // whole dB, -31 to -1

}  // namespace wexlo
