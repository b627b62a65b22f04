#pragma once
// A run's own folder for its temporary and staging files, inside the output
// folder (so that a finished file is renamed into place on the same file
// system). Only this process can enter it, so no other run sees its files and
// nobody can put a link where a file of ours is about to be written. Removed
// with everything in it when the object goes.
//
// While it lives, the folder holds a file that its run keeps locked. A run
// that was killed (or hit a file-size limit, a power cut) leaves the folder
// with nobody holding that lock, which is how the next run knows it for a
// leftover and removes it.

#include <string>
#include <vector>

namespace wexlo {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Creates the folder inside `directory` (a folder path ending in the
    // separator, or empty for the current folder). False with errno set.
    bool create(const std::string& directory);
    bool exists() const { return !path_.empty(); }
    // The folder, ending in the separator.
    const std::string& path() const { return path_; }
    // The path of the file `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + name; }
    // An empty file at `path` inside the folder, made anew: any earlier file of
    // that name is removed, and a link is never followed. False with errno set.
    static bool createFile(const std::string& path);
    // Removes the folder and every file in it.
    void remove();

private:
    std::string path_;
    int ownerFd_ = -1;  // the owner file, locked while the folder lives
};

// Removes the private folders in `directory` whose run has gone, each with
// everything in it; folders of runs still going, and folders that are not
// private folders (no owner file), are left alone. Gives one text per folder
// removed: its path and how many files it held.
std::vector<std::string> removeLeftoverFolders(const std::string& directory);

// The lock that keeps two runs from writing the same channel files: a lock
// file beside them, named after the output path without its extension, held
// with flock while the run lasts and removed at its end. A lock file left by a
// killed run holds nothing and is taken over.
class OutputLock {
public:
    OutputLock() = default;
    ~OutputLock() { release(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // False with errno set: EWOULDBLOCK when another run holds it.
    bool acquire(const std::string& outputBase);
    void release();
    const std::string& path() const { return path_; }
    // The open lock file, -1 when none is held: a process that inherits it
    // holds the lock as long as it lives.
    int descriptor() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace wexlo
