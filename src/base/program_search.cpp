/*
 * Finds out before a start whether a program can be run, and words the reason when it cannot; a
 * slash in the name decides between a search of the given folders and a direct check.
 */
#include "base/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace wexlo {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders can carry execute permission too, so access alone would accept them. stat follows
    // links, so a link to a program counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string processSearchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    return "/bin:/usr/bin";
}

std::optional<std::string> findOnPath(const std::string& name, const std::string& path) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing empty entry is tried: for "/bin:" start
    // becomes 5, equal to the size, and the current directory is searched. An empty path is
    // searched the same way.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry is the current directory, as execvp reads it.
        const std::string directory = end == start ? "." : path.substr(start, end - start);
        const std::string candidate = directory.back() == '/' ? directory + name : directory + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> programProblem(const std::string& program, const std::string& path) {
    if (program.empty()) return "no path is set";
    if (program.find('/') == std::string::npos) {
        if (findOnPath(program, path)) return std::nullopt;
        return "no program \"" + program + "\" on PATH";
    }
    // The stat below runs only after this test fails, to pick the wording.
    if (isExecutableFile(program)) return std::nullopt;
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) return program + " does not exist";
    return program + (S_ISDIR(info.st_mode) ? " is a folder" : " is not executable");
}

}  // namespace wexlo
