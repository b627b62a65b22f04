/*
 * Reduces errno values to a few kinds and words the report from the kind alone, so different
 * errors of one kind read the same to the user.
 */
#include "base/file_error.h"

#include <cerrno>

namespace wexlo {

FileError::Kind fileErrorKindFromErrno(int error) {
    switch (error) {
        case ENOENT: return FileError::Kind::NotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EISDIR:
        case EINVAL:
        case ELOOP: return FileError::Kind::InvalidPath;
        case EACCES:
        case EPERM:
        case EROFS: return FileError::Kind::AccessDenied;
        case EBUSY:
        case ETXTBSY: return FileError::Kind::SharingViolation;
        // A quota or file-size limit that is reached counts as a full disk: the write fails for
        // want of room in each case.
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileError::Kind::DiskFull;
        default: return FileError::Kind::Other;
    }
}

std::string fileErrorText(const FileError& error) {
    const std::string& p = error.path;
    switch (error.kind) {
        case FileError::Kind::NotFound: return p + " was not found.";
        case FileError::Kind::InvalidPath: return p + " contains an invalid path.";
        case FileError::Kind::AccessDenied: return "Access to " + p + " was denied.";
        case FileError::Kind::SharingViolation: return "A sharing violation occurred while accessing " + p + ".";
        case FileError::Kind::DiskFull: return "Disk full while accessing " + p + ".";
        // With no default label here, a compiler can warn when a new kind has no text. Other
        // leaves the switch for the general sentence below.
        case FileError::Kind::Other: break;
    }
    return "An unexpected error occurred while accessing " + p + ".";
}

}  // namespace wexlo
