/*
 * Starts a child with its input from /dev/null and its two output streams sent to files, waits for
 * it, then reads the files back and deletes them. The file names are fixed, so two runs sharing a
 * scratch folder must not overlap.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace wexlo::testing {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// `argv` needs at least the program name, and `scratch` must be an existing folder that can be
// written to.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& scratch) {
    const std::string outPath = (scratch / "process.out").string();
    const std::string errPath = (scratch / "process.err").string();
    std::vector<char*> args;
    // The pointers lead into the strings of `argv`, which must stay unchanged until the spawn. The
    // cast only satisfies the C signature.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // A name without a slash is searched for in PATH. Failure comes back as the return value, not
    // through errno.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ProcessResult result;
    if (spawned != 0) {
        // exitCode keeps its initial -1 here, and there is no child to wait for.
        result.err = "cannot start " + argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // A child ended by signal 9 gives 137, as a shell would report it.
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace wexlo::testing
