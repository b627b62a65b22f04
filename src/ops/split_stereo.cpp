// The left and right halves of a stereo source (WAV or FLAC) as two mono files. A mono
// source gives two copies of its channel; a source with more channels gives
// its first two.

#include "ops/split_stereo.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "ops/stream_frame.h"
#include "wav/flac_input.h"

namespace wexlo {

bool SplitStereo(RunContext& context, const std::string& sourcePath, const std::string& leftPath,
                 const std::string& rightPath) {
    WaveFile source;
    if (auto problem = openWaveOrFlac(source, sourcePath)) {
        context.log.appendLine("Cannot read " + sourcePath + ": " + *problem);
        return false;
    }
    const std::size_t channels = source.channels();
    if (channels == 0) {
        context.log.appendLine("Cannot read " + sourcePath + ": the file has no channels");
        return false;
    }

    // The split names are new files: one that exists is the user's, never ours to replace.
    StagedOutput left(context, leftPath, OutputMode::CreateNew);
    StagedOutput right(context, rightPath, OutputMode::CreateNew);
    if (!left.create(source, 1) || !right.create(source, 1)) return false;
    context.log.setProgressRange();

    const std::size_t second = channels > 1 ? 1 : 0;
    const std::size_t framesPerBlock = std::max<std::size_t>(kBlockSamples / channels, 1);
    std::vector<float> interleaved(framesPerBlock * channels);
    std::vector<float> leftValues(framesPerBlock);
    std::vector<float> rightValues(framesPerBlock);
    // Whole frames only: an incomplete last frame is not copied.
    std::uint64_t framesLeft = source.SampleCount64() / channels;
    while (framesLeft > 0) {
        if (context.cancelled()) return false;
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(framesLeft, framesPerBlock));
        errno = 0;
        if (!source.ReadValues(interleaved.data(), frames * channels)) {
            context.log.appendLine("Cannot read " + sourcePath + ": " + reasonOf(source, errno));
            return false;
        }
        for (std::size_t f = 0; f < frames; ++f) {
            leftValues[f] = interleaved[f * channels];
            rightValues[f] = interleaved[f * channels + second];
        }
        if (!left.write(leftValues.data(), frames) || !right.write(rightValues.data(), frames)) return false;
        framesLeft -= frames;
    }
    source.Close();
    return left.commit() && right.commit();
}

}  // namespace wexlo
