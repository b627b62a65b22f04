#pragma once
// The speaker mask of a WAVE file that another program wrote.

#include <cstdint>
#include <string>

namespace wexlo {

// Writes `mask` into the extensible "fmt " chunk of the file at `path`. A file
// whose header has no mask (plain PCM or float) is left as it is, and so gives
// true; false when the file cannot be read or written.
bool setSpeakerMaskInPlace(const std::string& path, std::uint32_t mask);

}  // namespace wexlo
