#pragma once
// Small file helpers and the recording script shared by the tests of commands
// that start outside programs.

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace wexlo::testing {

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool fileExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// An executable file with the given text (a script when it starts with #!).
inline void writeExecutable(const std::string& path, const std::string& text) {
    writeFile(path, text);
    chmod(path.c_str(), 0755);
}

// A shell script standing in for an outside program: it writes the number of
// its arguments and then each argument on a line of its own to a record file,
// then runs the extra shell text given, and exits with the status given.
class RecordingScript {
public:
    RecordingScript(const TempDir& dir, const std::string& name, int exitStatus = 0, const std::string& extra = {})
        : path(dir.file(name)), record(dir.file(name + ".record")) {
        writeExecutable(path,
                        "#!/bin/sh\n"
                        "printf '%s\\n' \"$#\" > '" +
                            record +
                            "'\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                            record + "'; done\n" + extra + "\nexit " + std::to_string(exitStatus) + "\n");
    }

    bool ran() const { return fileExists(record); }

    // The arguments as the script received them; checks the count it wrote.
    std::vector<std::string> arguments() const {
        std::istringstream in(readFile(record));
        std::string line;
        std::getline(in, line);
        const std::size_t count = line.empty() ? 0 : std::stoul(line);
        std::vector<std::string> result;
        while (std::getline(in, line)) result.push_back(line);
        if (result.size() != count) throw std::runtime_error("record of " + path + " does not hold its count");
        return result;
    }

    const std::string path;
    const std::string record;
};

}  // namespace wexlo::testing
