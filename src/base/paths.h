#pragma once
// Path helpers over the platform's directory separator, searched from the end.

#include <string>

namespace wexlo {

inline constexpr char kDirectorySeparator = '/';

// The characters after the last separator, or the whole text.
std::string fileNamePart(const std::string& path);
// The characters before the last full stop wherever it stands, or the empty text.
std::string stripExtension(const std::string& path);
// The characters up to and including the last separator, or the empty text.
std::string directoryPart(const std::string& path);

}  // namespace wexlo
