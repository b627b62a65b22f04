#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/paths.h"

namespace wexlo {

std::string stagingPathFor(const std::string& path) { return directoryPart(path) + ".~" + fileNamePart(path); }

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

ReplaceFile::ReplaceFile(std::string path)
    : path_(resolveLinks(path)), direct_(isSpecialFile(path_)), stagingPath_(direct_ ? path_ : stagingPathFor(path_)) {}

ReplaceFile::~ReplaceFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (created_ && !committed_ && !direct_) std::remove(stagingPath_.c_str());
}

std::FILE* ReplaceFile::openStream() {
    stream_ = std::fopen(stagingPath_.c_str(), "wb");
    if (stream_ != nullptr) created_ = true;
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
