/*
 * Judges paths by what the system finds at them, not by their spelling: one check opens a file to
 * classify it, the other compares device and inode numbers, and open or stat failures become text
 * through the thread-safe strerror_r.
 */
#include "base/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace wexlo {

// strerror may share one buffer between threads, and the run's threads report
// failures; the GNU strerror_r gives the text in a buffer of our own.
std::string systemReason(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::optional<std::string> inputFileProblem(const std::string& path) {
    if (path.empty()) return std::string("no file name was given");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    // close may overwrite errno, so the value left by fstat is saved first. It means something
    // only when known is false.
    const int error = errno;
    ::close(fd);
    if (!known) return systemReason(error);
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return std::string("it is a folder, not a file");
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return std::string("it is a pipe, not a file");
    return std::string("it is a device, not a file");
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    // Reached when either name cannot be looked up, such as an output not yet made. In the folder
    // /w, "./x" and "x" both become /w/x and match.
    std::error_code ignored;
    const auto normal = [&](const std::string& path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    };
    return normal(first) == normal(second);
}

}  // namespace wexlo
