/*
 * Checks the reason programProblem gives for a program that cannot be started, and that it gives
 * none for one that can. One temporary folder serves all rows: it holds an executable in bin, a
 * plain file without execute permission, and bin itself as the folder case.
 */
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "settings/settings_location.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

TEST(ProgramProblem, SaysWhyAProgramCannotBeStarted) {
    testing::TempDir dir;
    fs::create_directories(dir.file("bin"));
    testing::writeText(dir.file("bin/tool"), "#!/bin/sh\n");
    ::chmod(dir.file("bin/tool").c_str(), 0755);
    // There is no chmod here: this is the file that exists but is not executable.
    testing::writeText(dir.file("plain"), "");
    // The search path is passed in, so bare names are looked up in this folder and not through the
    // machine's own PATH.
    const std::string path = dir.file("bin");

    const struct {
        const char* name;
        std::string program;
        std::optional<std::string> problem;
    } rows[] = {
        {"BareNameOnPath", "tool", std::nullopt},
        {"PathToExecutable", dir.file("bin/tool"), std::nullopt},
        {"Empty", "", "is not set"},
        {"BareNameNotOnPath", "sox-that-is-not-there", "was not found: no program \"sox-that-is-not-there\" on PATH"},
        {"MissingFile", dir.file("none"), "was not found: " + dir.file("none") + " does not exist"},
        {"FileNotExecutable", dir.file("plain"), "was not found: " + dir.file("plain") + " is not executable"},
        {"Folder", dir.file("bin"), "was not found: " + dir.file("bin") + " is a folder"},
    };
    for (const auto& row : rows) EXPECT_EQ(programProblem(row.program, path), row.problem) << row.name;
}

}  // namespace
}  // namespace wexlo
