/*
 * Sums K-weighted energy over fixed steps, one channel at a time. GatedLoudness::start designs the
 * filters and clears the state; add then sends each weighted channel through runCascade and stores
 * a weighted sum per full step. Filter state carries across steps and calls, so blocks may be cut
 * anywhere.
 */
#include "gated_loudness.h"

#include <algorithm>
#include <cmath>

namespace wexlo {

double runCascade(const KWeighting& filter, CascadeState& state, const float* x, std::size_t count) {
    const Biquad& b = filter.shelf;
    const HighPass& h = filter.highPass;
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double in = x[i];
        const double y = b.b0 * in + state.s1;
        state.s1 = (b.b1 * in + state.s2) - b.a1 * y;
        state.s2 = b.b2 * in - b.a2 * y;
        const double z = y + state.t1;
        // The high pass has the numerator 1, -2, 1, so y + y replaces a multiplication.
        state.t1 = (state.t2 - (y + y)) - h.a1 * z;
        state.t2 = y - h.a2 * z;
        squares += z * z;
    }
    // Keeps a decaying tail out of the slow denormal range.
    for (double* v : {&state.s1, &state.s2, &state.t1, &state.t2}) *v = std::fabs(*v) < 1e-30 ? 0.0 : *v;
    return squares;
}

bool GatedLoudness::start(const std::vector<double>& weights, std::uint32_t sampleRate, std::string& error) {
    if (!filter_.design(sampleRate, error)) return false;
    channels_.assign(weights.size(), Channel{});
    for (std::size_t c = 0; c < weights.size(); ++c) channels_[c].weight = weights[c];
    stepFrames_ = stepFramesAt(sampleRate);
    stepFilled_ = 0;
    steps_.clear();
    return true;
}

void GatedLoudness::add(const float* const* channels, std::size_t frames) {
    for (std::size_t done = 0; done < frames;) {
        // With 4700 of 4800 frames filled, 300 new ones split into 100 and 200.
        const std::size_t n = std::min(frames - done, stepFrames_ - stepFilled_);
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            Channel& ch = channels_[c];
            if (ch.weight != 0.0) ch.squares += runCascade(filter_, ch.state, channels[c] + done, n);
        }
        stepFilled_ += n;
        done += n;
        // An unfinished step waits in ch.squares, outside steps_.
        if (stepFilled_ < stepFrames_) continue;
        double weighted = 0.0;
        for (Channel& ch : channels_) {
            weighted += ch.weight * ch.squares;
            ch.squares = 0.0;
        }
        steps_.push_back(weighted);
        stepFilled_ = 0;
    }
}

}  // namespace wexlo
