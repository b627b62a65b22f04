#pragma once
// The one rule for every file the program writes: write it under a staging
// name beside its final name and give it the final name only when complete.
// An input of the same name is then read intact, and a failure (a full disk,
// an interrupted program) never leaves a half-written file under the final
// name or destroys the earlier file there.

#include <cstdio>
#include <string>

namespace wexlo {

// The staging name beside `path`: ".~" before its file name, or, when that
// would pass the file-name limit, its first bytes and a digest of the rest.
std::string stagingPathFor(const std::string& path);

// Gives the finished file at `staging` the name `path`, replacing any file of
// that name; `path` names a complete file throughout. False when it cannot.
bool moveIntoPlace(const std::string& staging, const std::string& path);

// A file being written under its staging name. Removed on destruction unless
// committed. A symbolic link at the final name keeps pointing where it did:
// its target is replaced. A device or pipe at the final name is written
// directly (there is nothing to keep, and a rename would replace the device).
class ReplaceFile {
public:
    // Staged beside `path`, or at `stagingPath` when given (a run's private
    // folder on the same file system).
    explicit ReplaceFile(std::string path, std::string stagingPath = {});
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& stagingPath() const { return stagingPath_; }

    // Creates the staging file as a stdio stream; nullptr with errno set.
    std::FILE* openStream();
    // Creates the staging file empty, for writers that open it themselves. It is
    // made exclusively and never through a link; a stale one left by an
    // interrupted program is removed first. False with errno set.
    bool createStaging();
    // For writers that create the staging file themselves: from now on it is ours to remove.
    void markCreated() { created_ = true; }

    // Closes the stream, if any, and renames the file into place. False with
    // errno set when the close (a full disk shows up there) or the rename fails;
    // the staging file is then removed and any earlier file at `path` is kept.
    bool commit();

private:
    int openStaging();

    std::string path_;
    bool direct_;
    std::string stagingPath_;
    std::FILE* stream_ = nullptr;
    bool created_ = false;
    bool committed_ = false;
};

}  // namespace wexlo
