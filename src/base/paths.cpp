#include "base/paths.h"

namespace wexlo {

std::string fileNamePart(const std::string& path) {
    const auto at = path.rfind(kDirectorySeparator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string stripExtension(const std::string& path) {
    // Only a full stop in the file name starts an extension: "my.dir/out" and
    // "../out" have none, and keep every character.
    const auto at = path.rfind('.');
    const auto slash = path.rfind(kDirectorySeparator);
    if (at == std::string::npos || (slash != std::string::npos && at < slash)) return path;
    return path.substr(0, at);
}

std::string directoryPart(const std::string& path) {
    const auto at = path.rfind(kDirectorySeparator);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace wexlo
