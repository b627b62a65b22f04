/*
 * Builds a folder with one executable, one plain file and a subfolder, then compares
 * programProblem's answer for each kind of program setting. No value means the program can be
 * started; otherwise the text is the reason.
 */
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/program_search.h"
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
    testing::writeText(dir.file("plain"), "");
    // The search path is handed in, so the machine's own PATH has no say in the result.
    const std::string path = dir.file("bin");

    // A bare name is looked up on the search path, while one with a slash is judged as a file
    // where it stands, hence the different wording for a missing one.
    const struct {
        const char* name;
        std::string program;
        std::optional<std::string> problem;
    } rows[] = {
        {"BareNameOnPath", "tool", std::nullopt},
        {"PathToExecutable", dir.file("bin/tool"), std::nullopt},
        {"Empty", "", "no path is set"},
        {"BareNameNotOnPath", "sox-that-is-not-there", "no program \"sox-that-is-not-there\" on PATH"},
        {"MissingFile", dir.file("none"), dir.file("none") + " does not exist"},
        {"FileNotExecutable", dir.file("plain"), dir.file("plain") + " is not executable"},
        {"Folder", dir.file("bin"), dir.file("bin") + " is a folder"},
    };
    for (const auto& row : rows) EXPECT_EQ(programProblem(row.program, path), row.problem) << row.name;
}

}  // namespace
}  // namespace wexlo
