#pragma once

#include <string>

#include "project/run_context.h"

namespace wexlo {

// Writes the first two channels of the source as two mono files (a mono source
// gives two copies). The two files must not exist yet: they are created new,
// and removed again when the split fails. Returns false, after logging why,
// when it could not.
bool SplitStereo(RunContext& context, const std::string& sourcePath, const std::string& leftPath,
                 const std::string& rightPath);

}  // namespace wexlo
