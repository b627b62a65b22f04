#pragma once
// Path helpers over the platform's directory separator, searched from the end.

#include <string>

namespace wexlo {

inline constexpr char kDirectorySeparator = '/';

// The characters after the last separator, or the whole text.
std::string fileNamePart(const std::string& path);
// The path without the extension of its file name (from the last full stop
// there); a path whose file name has no full stop is returned whole.
std::string stripExtension(const std::string& path);
// The characters up to and including the last separator, or the empty text.
std::string directoryPart(const std::string& path);

}  // namespace wexlo
