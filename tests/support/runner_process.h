#pragma once
// Runs a program of ours as a user would, in a folder, with its standard
// output and error kept.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "text_files.h"

namespace wexlo::testing {

struct RunnerResult {
    int status;  // the exit status, -1 when it did not exit
    std::string out;
    std::string err;
};

// Runs a shell command line in `folder`, its output and errors kept, reading nothing.
inline RunnerResult shellIn(const TempDir& folder, const std::string& command) {
    const std::string out = folder.file("stdout.txt");
    const std::string err = folder.file("stderr.txt");
    const std::string line =
        "cd '" + folder.path().string() + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contentsOf(out), contentsOf(err)};
}

// Runs `program` in `folder` with arguments already quoted for the shell of the test.
inline RunnerResult runProgramIn(const TempDir& folder, const std::string& program, const std::string& arguments) {
    return shellIn(folder, "'" + program + "' " + arguments);
}

}  // namespace wexlo::testing
