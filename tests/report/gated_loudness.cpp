/*
 * Cuts incoming blocks at step boundaries, filters each channel that has a weight, and gives the
 * gate one weighted sum of squares per full step; start must succeed before add, as it sets the
 * step length and the channel count.
 */
#include "gated_loudness.h"

#include <algorithm>

namespace wexlo {

bool GatedLoudness::start(const std::vector<double>& weights, std::uint32_t sampleRate, std::string& error) {
    if (!filter_.design(sampleRate, error)) return false;
    channels_.assign(weights.size(), Channel{});
    for (std::size_t c = 0; c < weights.size(); ++c) channels_[c].weight = weights[c];
    stepFrames_ = stepFramesAt(sampleRate);
    stepFilled_ = 0;
    gate_.start(stepFrames_);
    return true;
}

void GatedLoudness::add(const float* const* channels, std::size_t frames) {
    for (std::size_t done = 0; done < frames;) {
        // No run crosses the end of a step: with 4800-frame steps and 4000 filled, a block of 1000
        // runs as 800, then 200.
        const std::size_t n = std::min(frames - done, stepFrames_ - stepFilled_);
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            Channel& ch = channels_[c];
            if (ch.weight != 0.0) ch.squares += runCascade(filter_.cascade(), ch.state, channels[c] + done, n);
        }
        stepFilled_ += n;
        done += n;
        if (stepFilled_ < stepFrames_) continue;
        double weighted = 0.0;
        for (Channel& ch : channels_) {
            weighted += ch.weight * ch.squares;
            ch.squares = 0.0;
        }
        gate_.addStep(weighted);
        stepFilled_ = 0;
    }
}

}  // namespace wexlo
