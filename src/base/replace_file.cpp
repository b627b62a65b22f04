#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>

#include "base/paths.h"

namespace wexlo {

std::string stagingPathFor(const std::string& path) {
    std::string name = ".~" + fileNamePart(path);
    if (name.size() > NAME_MAX) {
        char digest[20];
        std::snprintf(digest, sizeof digest, "-%016zx", std::hash<std::string>{}(name));
        name = name.substr(0, NAME_MAX - 17) + digest;
    }
    return directoryPart(path) + name;
}

// Renaming over an existing file makes ext4 allocate and start writing the new
// file's data at once (its guard for programs that replace files without
// syncing), which costs tens of milliseconds per file, and more again when that
// file is deleted: the temporary files of a run would all reach the disk just
// before they are removed. Exchanging the two names and then removing the old
// file, now under the staging name, leaves the same result without that cost.
bool moveIntoPlace(const std::string& staging, const std::string& path) {
#ifdef RENAME_EXCHANGE
    if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (unlink(staging.c_str()) == 0) return true;
        // The old entry cannot be removed (a folder, say): swap back, and let rename judge.
        renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    }
    // No file of that name yet, or a file system without exchange: a plain rename.
#endif
    return std::rename(staging.c_str(), path.c_str()) == 0;
}

namespace {

// A symbolic link stays a link: the file it points to is the one replaced.
std::string resolveLinks(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

// A device or a pipe is written as it stands: it has no earlier contents to
// keep, and renaming a file over it would replace the device itself.
bool isSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

ReplaceFile::ReplaceFile(std::string path, std::string stagingPath)
    : path_(resolveLinks(path)),
      direct_(isSpecialFile(path_)),
      stagingPath_(direct_               ? path_
                   : stagingPath.empty() ? stagingPathFor(path_)
                                         : std::move(stagingPath)) {}

ReplaceFile::~ReplaceFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (created_ && !committed_ && !direct_) std::remove(stagingPath_.c_str());
}

int ReplaceFile::openStaging() {
    if (direct_) return ::open(stagingPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(stagingPath_.c_str(), kFlags, 0666);
    // A staging name is never a user's file: what lies there was left by an
    // interrupted program (or planted as a link), and is removed, not followed.
    if (fd < 0 && errno == EEXIST && ::unlink(stagingPath_.c_str()) == 0)
        fd = ::open(stagingPath_.c_str(), kFlags, 0666);
    if (fd >= 0 && !direct_) created_ = true;
    return fd;
}

bool ReplaceFile::createStaging() {
    const int fd = openStaging();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::FILE* ReplaceFile::openStream() {
    const int fd = openStaging();
    if (fd < 0) return nullptr;
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream_;
}

bool ReplaceFile::commit() {
    if (stream_ != nullptr) {
        // Buffered data reaches the file only here: a full disk shows up at close.
        const int closed = std::fclose(stream_);
        stream_ = nullptr;
        if (closed != 0) {
            const int error = errno;
            if (!direct_) std::remove(stagingPath_.c_str());
            created_ = false;
            errno = error;
            return false;
        }
    }
    if (!direct_ && !moveIntoPlace(stagingPath_, path_)) {
        const int error = errno;
        std::remove(stagingPath_.c_str());
        created_ = false;
        errno = error;
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace wexlo
