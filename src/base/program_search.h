#pragma once
// Whether a program path can be started, looked up the way the command
// interpreter starts it: a bare name on PATH, any other path as it stands.

#include <optional>
#include <string>

namespace wexlo {

// The folders a bare program name is looked up in: $PATH, or when it is unset
// the default that posix_spawnp and execvp then use.
std::string processSearchPath();

// The full path of a bare program name found executable on `path`; none otherwise.
std::optional<std::string> findOnPath(const std::string& name, const std::string& path);

// Why `program` cannot be started ("no path is set", "/x does not exist"), or
// nothing when it can: a path to an executable file, or a bare name found on `path`.
std::optional<std::string> programProblem(const std::string& program, const std::string& path);

}  // namespace wexlo
