#include "tools/builtin_commands.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/file_checks.h"
#include "base/replace_file.h"

namespace wexlo {

namespace fs = std::filesystem;

namespace {

CommandResult done(std::string message = {}) { return {CommandResult::Outcome::Exited, 0, std::move(message)}; }

CommandResult failed(std::string message) { return {CommandResult::Outcome::Exited, 1, std::move(message)}; }

std::string failureText(const std::string& what, const std::error_code& error) { return what + ": " + error.message(); }

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Looks at the link itself, not its target, so a symbolic link to a folder counts as a file and
// del removes just the link. A path that cannot be examined gives false.
bool isFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// Links are not followed here either, so a link whose target is gone still exists and can be
// deleted or renamed.
bool exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The source of ren, copy and move: an existing file, not a folder.
std::string sourceProblem(const std::string& source) {
    if (!exists(source)) return source + " was not found";
    if (isFolder(source)) return source + " is a folder, not a file";
    return {};
}

// Deletes the files one pattern names. Adds to `problems`; returns how many it matched.
int deleteMatching(const std::string& pattern, std::vector<std::string>& problems) {
    const std::string::size_type slash = pattern.rfind('/');
    // The folder part keeps its slash, so folder + name gives the path back: "out/a*.wav" splits
    // into "out/" and "a*.wav". Without a slash the folder stays empty.
    const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

    if (hasWildcard(folder)) {
        problems.push_back("Wildcards may stand only in the file name: " + pattern);
        return 0;
    }
    if (name.empty()) {
        problems.push_back(pattern + " is a folder, not a file");
        return 0;
    }

    std::vector<fs::path> matches;
    if (!hasWildcard(name)) {
        // Returning 0 without adding a problem is how the caller learns that nothing matched.
        if (!exists(pattern)) return 0;
        matches.emplace_back(pattern);
    } else {
        // Names are gathered first and deleted afterwards, so the listing
        // never runs over a folder that is changing under it.
        std::error_code error;
        fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), error);
        if (error) {
            problems.push_back(failureText("Could not read the folder of " + pattern, error));
            return 0;
        }
        // A failed increment sets the error and ends the loop. It is checked again below, so a
        // listing that broke off halfway deletes nothing.
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::path& path = entries->path();
            if (matchesPattern(path.filename().string(), name)) matches.push_back(path);
        }
        if (error) {
            problems.push_back(failureText("Could not read the folder of " + pattern, error));
            return 0;
        }
    }

    int matched = 0;
    for (const fs::path& path : matches) {
        // Built from the folder as it was typed, so a match in the current folder is reported as
        // "a.wav" and not "./a.wav".
        const std::string text = folder + path.filename().string();
        if (isFolder(path)) {
            // A folder whose name fits a wildcard is left alone; named outright it is a mistake.
            if (!hasWildcard(name)) problems.push_back(text + " is a folder, not a file");
            continue;
        }
        // Counted before the deletion, so a file that matched but could not be removed is reported
        // as a problem and not as an unmatched pattern.
        ++matched;
        if (std::remove(path.c_str()) != 0) {
            problems.push_back("Could not delete " + text + ": " + systemReason(errno));
        }
    }
    return matched;
}

CommandResult deleteFiles(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return failed("del needs a file name or pattern");
    std::vector<std::string> problems;
    std::vector<std::string> unmatched;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::size_t problemsBefore = problems.size();
        if (deleteMatching(arguments[i], problems) == 0 && problems.size() == problemsBefore) {
            unmatched.push_back(arguments[i]);
        }
    }
    std::string message;
    for (const std::string& problem : problems) message += (message.empty() ? "" : "; ") + problem;
    if (!problems.empty()) return failed(message);
    for (const std::string& pattern : unmatched)
        message += (message.empty() ? "" : "; ") + ("No file matches " + pattern);
    return done(message);
}

CommandResult renameFile(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) return failed("ren needs two arguments: a file and its new name");
    const std::string& source = arguments[1];
    const std::string& newName = arguments[2];
    if (std::string problem = sourceProblem(source); !problem.empty()) return failed(problem);
    if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos) {
        return failed("The new name of " + source + " must be a file name without a folder: " + newName);
    }
    const std::string::size_type slash = source.rfind('/');
    // The new name is put in the source's own folder: "takes/one.wav" with "two.wav" gives
    // "takes/two.wav".
    const std::string target = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + newName;
    if (isFolder(target)) return failed("Could not rename " + source + " to " + newName + ": a folder has that name");
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        return failed("Could not rename " + source + " to " + newName + ": " + systemReason(errno));
    }
    return done();
}

// Copies the bytes of source to destination through a staging name, so a
// failure (a full disk) never leaves a partial file under the destination's
// name. Empty on success, otherwise the system's reason.
std::string copyBytes(const std::string& source, const std::string& destination) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return systemReason(errno);
    ReplaceFile replace(destination);
    std::FILE* out = replace.openStream();
    if (out == nullptr) {
        // Saved first, because fclose may change errno.
        const int error = errno;
        std::fclose(in);
        return systemReason(error);
    }
    std::vector<char> buffer(1 << 16);
    int error = 0;
    // A full buffer means there may be more; a short read is the end or an error. A file of 150000
    // bytes goes in reads of 65536, 65536 and 18928.
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
            // EIO stands in when errno is 0, since a zero error would read as success below.
            error = errno ? errno : EIO;
            break;
        }
        if (got < buffer.size()) {
            if (std::ferror(in)) error = errno ? errno : EIO;
            break;
        }
    }
    std::fclose(in);
    // The commit is skipped after any read or write error, so an existing destination keeps its
    // old content.
    if (error == 0 && !replace.commit()) error = errno ? errno : EIO;
    return error == 0 ? std::string() : systemReason(error);
}

// Checks shared by copy and move; empty when the two paths may go ahead.
std::string copyProblem(const std::string& command, const std::vector<std::string>& arguments) {
    // Must come first: the lines below index both arguments.
    if (arguments.size() != 3) return command + " needs two arguments: a file and its destination";
    const std::string& source = arguments[1];
    const std::string& destination = arguments[2];
    if (std::string problem = sourceProblem(source); !problem.empty()) return problem;
    if (destination.empty()) return command + " needs a destination for " + source;
    if (isFolder(destination)) return destination + " is a folder; give the full path of the file";
    return {};
}

CommandResult copyFile(const std::vector<std::string>& arguments) {
    if (std::string problem = copyProblem("copy", arguments); !problem.empty()) return failed(problem);
    const std::string& source = arguments[1];
    const std::string& destination = arguments[2];
    // With an error code, equivalent returns false instead of throwing. It compares the files
    // behind the names, so a link to the source is refused too.
    std::error_code error;
    // Copying a file onto itself would empty it before reading it.
    if (exists(destination) && fs::equivalent(source, destination, error)) {
        return failed(source + " cannot be copied onto itself");
    }
    if (std::string problem = copyBytes(source, destination); !problem.empty()) {
        return failed("Could not copy " + source + " to " + destination + ": " + problem);
    }
    return done();
}

CommandResult moveFile(const std::vector<std::string>& arguments) {
    if (std::string problem = copyProblem("move", arguments); !problem.empty()) return failed(problem);
    const std::string& source = arguments[1];
    const std::string& destination = arguments[2];
    if (std::rename(source.c_str(), destination.c_str()) == 0) return done();
    // Only EXDEV, a rename across file systems, is worth a copy; any other reason would not be
    // cured by one.
    if (errno != EXDEV) {
        return failed("Could not move " + source + " to " + destination + ": " + systemReason(errno));
    }
    // Another file system: copy, and remove the source only once the copy is complete.
    if (std::string problem = copyBytes(source, destination); !problem.empty()) {
        return failed("Could not move " + source + " to " + destination + ": " + problem);
    }
    // The copy stays in place when this fails, so the file then exists under both names although
    // the status is 1.
    if (std::remove(source.c_str()) != 0) {
        return failed("Moved " + source + " to " + destination + " but could not remove it: " + systemReason(errno));
    }
    return done();
}

}  // namespace

// The names here must match those runBuiltinCommand dispatches on; one listed only here would be
// accepted and then fail there.
bool isBuiltinCommand(const std::string& name) {
    for (const char* builtin : {"del", "ren", "copy", "move"}) {
        if (strcasecmp(name.c_str(), builtin) == 0) return true;
    }
    return false;
}

CommandResult runBuiltinCommand(const std::vector<std::string>& arguments) {
    // An empty list becomes an empty name, which matches no command and ends in the failure below.
    const char* name = arguments.empty() ? "" : arguments.front().c_str();
    if (strcasecmp(name, "del") == 0) return deleteFiles(arguments);
    if (strcasecmp(name, "ren") == 0) return renameFile(arguments);
    if (strcasecmp(name, "copy") == 0) return copyFile(arguments);
    if (strcasecmp(name, "move") == 0) return moveFile(arguments);
    return failed(std::string("Not a built-in command: ") + name);
}

// Takes as little as possible for each * and widens the last one on a mismatch. For "a1b2.wav"
// against "a*2.wav", the * first takes nothing, then "1", then "1b", after which "2.wav" fits.
bool matchesPattern(const std::string& name, const std::string& pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    // Where the last * stood and how much of the name it had taken, to widen it on a mismatch.
    std::size_t starAt = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so a * in the pattern stays a wildcard even where
        // the name itself has a * there.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // Going back to the latest * is enough: widening an earlier one could not make the
            // rest fit any better.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars may match nothing, but anything else left over is a mismatch: "a?" against
    // "a" stops at 1 of 2.
    return p == pattern.size();
}

}  // namespace wexlo
