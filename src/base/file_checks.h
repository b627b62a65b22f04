#pragma once
// Checks on files before the run trusts them: inputs must be regular files
// (a pipe would block the reader, a device never ends, a folder is no audio),
// and two names may stand for one file.

#include <optional>
#include <string>

namespace wexlo {

// The system's text for an errno value; safe from any thread.
std::string systemReason(int error);

// Why `path` cannot serve as an input, or nothing when it is a regular file
// that can be opened for reading. Opens without blocking (a pipe with no
// writer would otherwise hang) and judges the opened file, not the name.
std::optional<std::string> inputFileProblem(const std::string& path);

// True when the two names stand for one file: the same file on disk when both
// exist (links, "./a" and "a", other spellings of a folder), otherwise the
// same absolute path once "." and ".." are resolved.
bool sameFile(const std::string& first, const std::string& second);

}  // namespace wexlo
