#pragma once
// Whole files as bytes, for tests that check exact contents.

#include <fstream>
#include <iterator>
#include <string>

namespace wexlo::testing {

inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace wexlo::testing
