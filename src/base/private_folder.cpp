#include "base/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/paths.h"

namespace wexlo {

namespace {

const char* const kFolderPrefix = ".wexlo-";
const char* const kOwnerFile = ".owner";

// Removes every file in `folder` (ending in the separator), and in the
// folders inside it, and the folder; the number of files. Links are removed,
// never followed.
std::size_t removeFolder(const std::string& folder) {
    std::size_t removed = 0;
    if (DIR* listing = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(listing);
        for (const std::string& name : names) {
            const std::string path = folder + name;
            struct stat entry {};
            if (::lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) {
                removed += removeFolder(path + kDirectorySeparator);
            } else if (::unlink(path.c_str()) == 0 && name != kOwnerFile) {
                ++removed;
            }
        }
    }
    ::rmdir(folder.c_str());
    return removed;
}

}  // namespace

bool PrivateFolder::create(const std::string& directory) {
    remove();
    std::string pattern = directory + kFolderPrefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (::mkdtemp(text.data()) == nullptr) return false;  // made with mode 0700
    path_ = std::string(text.data()) + kDirectorySeparator;
    // The owner file is locked before it takes its name, so no other run ever
    // finds it unlocked while this one lives.
    const std::string fresh = path_ + ".owner-new";
    ownerFd_ = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (ownerFd_ < 0 || ::flock(ownerFd_, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fresh.c_str(), (path_ + kOwnerFile).c_str()) != 0) {
        const int error = errno;
        remove();
        errno = error;
        return false;
    }
    return true;
}

bool PrivateFolder::createFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    // The mode of any file the program writes: a channel file staged here keeps it when renamed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void PrivateFolder::remove() {
    if (path_.empty()) return;
    // Only this process writes here: no listing races.
    removeFolder(path_);
    path_.clear();
    if (ownerFd_ >= 0) ::close(ownerFd_);
    ownerFd_ = -1;
}

std::vector<std::string> removeLeftoverFolders(const std::string& directory) {
    std::vector<std::string> removed;
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return removed;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.rfind(kFolderPrefix, 0) == 0) candidates.push_back(directory + name + kDirectorySeparator);
    }
    ::closedir(listing);
    for (const std::string& folder : candidates) {
        // Not ours to judge without an owner file (a batch's workspace, say), nor a link.
        const int fd = ::open((folder + kOwnerFile).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat entry {};
        const bool ownedByUs = ::lstat(folder.substr(0, folder.size() - 1).c_str(), &entry) == 0 &&
                               S_ISDIR(entry.st_mode) && entry.st_uid == ::geteuid();
        // Held while the folder goes, so a run that looks at the same time leaves it alone.
        if (ownedByUs && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::size_t files = removeFolder(folder);
            removed.push_back(folder + " (" + std::to_string(files) + (files == 1 ? " file)" : " files)"));
        }
        ::close(fd);
    }
    return removed;
}

namespace {

// ".~" + the base's file name + ".lock", or a digest of the name when that is too long.
std::string lockPathFor(const std::string& outputBase) {
    std::string name = fileNamePart(outputBase);
    if (name.size() + 7 > NAME_MAX) {
        char digest[32];
        std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(name));
        name = digest;
    }
    return directoryPart(outputBase) + ".~" + name + ".lock";
}

}  // namespace

bool OutputLock::acquire(const std::string& outputBase) {
    release();
    const std::string path = lockPathFor(outputBase);
    // A run that ends removes the lock file; a lock taken on a file that has
    // just been removed would guard nothing, so the name is checked again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
    }
    errno = EWOULDBLOCK;
    return false;
}

void OutputLock::release() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace wexlo
