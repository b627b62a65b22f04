#pragma once
// A file that could not be opened, created or written, and the standard
// wording that reports it ("%1 was not found." and the others).

#include <string>

namespace wexlo {

struct FileError {
    enum class Kind { NotFound, InvalidPath, AccessDenied, SharingViolation, DiskFull, Other };
    Kind kind = Kind::Other;
    std::string path;
};

// Classifies an errno value from a failed open, read or write.
FileError::Kind fileErrorKindFromErrno(int error);

// The standard report text with the path in place of %1.
std::string fileErrorText(const FileError& error);

}  // namespace wexlo
