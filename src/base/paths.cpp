#include "base/paths.h"

namespace wexlo {

std::string fileNamePart(const std::string& path) {
    const auto at = path.rfind(kDirectorySeparator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string stripExtension(const std::string& path) {
    // The last full stop of the whole text counts, even inside a folder name.
    const auto at = path.rfind('.');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string directoryPart(const std::string& path) {
    const auto at = path.rfind(kDirectorySeparator);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace wexlo
