// "^" delay, "@" echo and "&" reverb: one pass over the input through a delay line.

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/paths.h"
#include "ops/delay_line.h"
#include "ops/operators.h"
#include "ops/stream_frame.h"

namespace wexlo {
namespace {

// Echo and reverb: the delay in samples, truncated; 0 or less acts as 1. A delay
// that reaches past the file keeps no ring (see DelayLine::allocate).
std::size_t ringLength(std::uint32_t sampleRate, float milliseconds, std::uint64_t count) {
    const double samples = std::trunc(sampleRate * static_cast<double>(milliseconds) / 1000.0);
    if (!(samples >= 1.0)) return 1;
    if (samples >= static_cast<double>(count)) return static_cast<std::size_t>(count);
    return static_cast<std::size_t>(samples);
}

StreamJob effectJob(const std::string& name, const std::string& input, const std::string& output,
                    const std::string& numbers) {
    StreamJob job;
    job.logLine = fileNamePart(output) + " = " + name + "(" + fileNamePart(input) + "," + numbers + ")";
    job.firstInput = input;
    job.output = output;
    return job;
}

// Echo and reverb: a ring of the delay's length, run through `step` in runs of
// consecutive slots.
template <class Step>
StreamJob ringEffect(const char* name, const std::string& input, const std::string& output, float milliseconds,
                     float decay, Step step) {
    StreamJob job = effectJob(name, input, output, formatFixed2(milliseconds) + "," + formatFixed2(decay));
    auto line = std::make_shared<DelayLine>();
    job.setUp = [line, milliseconds](std::uint32_t sampleRate, std::uint64_t count) {
        return line->allocate(ringLength(sampleRate, milliseconds, count), static_cast<std::size_t>(count));
    };
    job.process = [line, step](const Block& block) { line->process(block, step); };
    return job;
}

}  // namespace

StreamJob DelayJob(const std::string& input, const std::string& output, float milliseconds) {
    StreamJob job = effectJob("Delay", input, output, formatFixed2(milliseconds));
    auto line = std::make_shared<DelayLine>();
    auto shifted = std::make_shared<bool>(false);
    job.setUp = [line, shifted, milliseconds](std::uint32_t sampleRate, std::uint64_t count) {
        // The samples whose index lies below the delay (kept in single precision)
        // are silent, and the input follows them from its start.
        const float delay = static_cast<float>(sampleRate * static_cast<double>(milliseconds) / 1000.0);
        const double silent = delay > 0.0f ? std::ceil(static_cast<double>(delay)) : 0.0;
        *shifted = silent >= 1.0;
        const auto samples = static_cast<std::size_t>(count);
        return line->allocate(silent >= static_cast<double>(count) ? samples : static_cast<std::size_t>(silent),
                              samples);
    };
    job.process = [line, shifted](const Block& block) {
        if (!*shifted) {
            std::copy(block.first, block.first + block.count, block.out);
            return;
        }
        line->shift(block);
    };
    return job;
}

StreamJob EchoJob(const std::string& input, const std::string& output, float milliseconds, float decay) {
    const double weight = static_cast<double>(decay);
    // Half the input plus decay/2 of the input one ring length earlier.
    return ringEffect("Echo", input, output, milliseconds, decay,
                      [weight](const float* in, float* out, float* slots, std::size_t n) {
                          for (std::size_t i = 0; i < n; ++i) {
                              out[i] = static_cast<float>(in[i] / 2.0 + (slots[i] * weight) / 2.0);
                              slots[i] = in[i];
                          }
                      });
}

StreamJob ReverbJob(const std::string& input, const std::string& output, float milliseconds, float decay) {
    const double feedback = static_cast<double>(decay) / 2.0;
    // The line feeds back on itself: each return is decay/2 of the one before.
    return ringEffect("Reverb", input, output, milliseconds, decay,
                      [feedback](const float* in, float* out, float* slots, std::size_t n) {
                          for (std::size_t i = 0; i < n; ++i) {
                              const double v = slots[i];
                              out[i] = static_cast<float>(in[i] / 2.0 + v / 2.0);
                              slots[i] = static_cast<float>(feedback * v + in[i] / 2.0);
                          }
                      });
}

bool DelayWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds) {
    return streamOperation(context, DelayJob(input, output, milliseconds));
}

bool EchoWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds,
              float decay) {
    return streamOperation(context, EchoJob(input, output, milliseconds, decay));
}

bool ReverbWave(RunContext& context, const std::string& input, const std::string& output, float milliseconds,
                float decay) {
    return streamOperation(context, ReverbJob(input, output, milliseconds, decay));
}

}  // namespace wexlo
