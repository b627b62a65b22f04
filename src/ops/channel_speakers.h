#pragma once
// The speaker of a channel file, for the mask of headers that carry one.

#include <cstdint>
#include <string>

#include "project/channels.h"
#include "wav/wave_format.h"

namespace wexlo {

// The speaker whose channel file `path` is (FL 0x1 ... SR 0x400), or 0 for every
// other file: inputs, split files and intermediate results carry no mask.
inline std::uint32_t channelSpeaker(const WindowFields& fields, const std::string& path) {
    constexpr std::uint32_t kSpeakers[kChannels.size()] = {kSpeakerFrontLeft,   kSpeakerFrontRight,
                                                           kSpeakerFrontCenter, kSpeakerLowFrequency,
                                                           kSpeakerSideLeft,    kSpeakerSideRight};
    if (path.empty()) return 0;
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        if (fields.*kChannels[c].outputName == path) return kSpeakers[c];
    }
    return 0;
}

}  // namespace wexlo
