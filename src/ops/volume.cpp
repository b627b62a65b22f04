// "*": the input scaled by a factor, limited to 1.0 above.

#include "base/paths.h"
#include "ops/operators.h"
#include "ops/stream_frame.h"

namespace wexlo {

// The lambda holds its own copy of the factor, so the job can run after this function has
// returned.
StreamJob VolumeJob(const std::string& input, const std::string& output, float factor) {
    StreamJob job;
    job.logLine = fileNamePart(output) + " = " + fileNamePart(input) + " * " + formatFixed2(factor);
    job.firstInput = input;
    job.output = output;
    job.process = [factor](const Block& block) {
        for (std::size_t i = 0; i < block.count; ++i) {
            const float result = block.first[i] * factor;
            // Only the top is limited: 0.8 * 1.5 = 1.2 becomes 1.0, while -0.8 * 1.5 stays -1.2.
            block.out[i] = result > 1.0f ? 1.0f : result;
        }
    };
    return job;
}

bool ScaleVolume(RunContext& context, const std::string& input, const std::string& output, float factor) {
    return streamOperation(context, VolumeJob(input, output, factor));
}

}  // namespace wexlo
