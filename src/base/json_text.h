#pragma once
// The one writer of JSON strings for every JSON text the programs print.

#include <string>

namespace wexlo {

// `text` as a JSON string, quotes included. File names are bytes: each byte
// that is not part of valid UTF-8 becomes U+FFFD, so the document stays valid.
std::string jsonString(const std::string& text);

}  // namespace wexlo
