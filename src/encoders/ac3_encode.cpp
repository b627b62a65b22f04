/*
 * Encodes six channel files into one AC3 stream, a frame at a time: the inputs fill the stream's
 * own sample planes, the stream encodes them, and a progress line follows along. The output is
 * written through a ReplaceFile, which is committed only when every frame and the final flush
 * succeeded.
 */
#include "encoders/ac3_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_checks.h"
#include "base/replace_file.h"
#include "encoders/ac3_stream.h"
#include "encoders/channel_inputs.h"
#include "encoders/progress_line.h"

namespace wexlo {

namespace {

bool EncodeFrames(ChannelInputs& inputs, Ac3Stream& stream, ProgressLine& progress, std::string& error) {
    const auto frameSize = static_cast<std::size_t>(stream.FrameSize());
    std::uint64_t done = 0;
    // The last frame is filled up with silence, so every frame is whole.
    while (done < inputs.Length()) {
        float* const* planes = stream.Planes(error);
        if (planes == nullptr || !inputs.ReadBlock(planes, frameSize, error) || !stream.EncodeFrame(error)) {
            return false;
        }
        done += frameSize;
        // Padding can carry done past the end, so the display is capped: 2000 samples in frames of
        // 1536 bring done to 3072, shown as 2000.
        progress.Update(done < inputs.Length() ? done : inputs.Length());
    }
    return stream.Finish(error);
}

}  // namespace

bool EncodeAc3(const Ac3Job& job, const std::string& progressLabel, std::string& error) {
    ChannelInputs inputs;
    if (!inputs.Open(job.channelFiles, error)) return false;
    // Refused before the output is opened, as the frame loop would otherwise run zero times.
    if (inputs.Length() == 0) {
        error = "all six channel files are empty";
        return false;
    }

    ReplaceFile replace(job.outputFile);
    std::FILE* output = replace.openStream();
    if (output == nullptr) {
        error = "cannot create \"" + job.outputFile + "\": " + systemReason(errno);
        return false;
    }
    bool ok;
    {
        // Scoped so that the stream is destroyed before commit closes the file it writes to.
        Ac3Stream stream;
        ProgressLine progress(stderr, progressLabel, inputs.Length(), inputs.SampleRate());
        ok = stream.Open(inputs.SampleRate(), job.bitRateKbps, job.dialNorm, output, error) &&
             EncodeFrames(inputs, stream, progress, error);
        progress.Finish();
    }
    // Closes the stream, and on success gives the file its name; otherwise removes it.
    if (ok && !replace.commit()) {
        error = "cannot write \"" + job.outputFile + "\": " + systemReason(errno);
        ok = false;
    }
    return ok;
}

}  // namespace wexlo
