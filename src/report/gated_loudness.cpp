#include "report/gated_loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace wexlo {

namespace {

constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kHighestLufs = 30.0;  // blocks above land in the last bin
constexpr double kOffset = -0.691;     // BS.1770: loudness = -0.691 + 10 log10(weighted mean square)

double lufsOf(double energy) { return kOffset + 10.0 * std::log10(energy); }
double energyOf(double lufs) { return std::pow(10.0, (lufs - kOffset) / 10.0); }

}  // namespace

bool GatedLoudness::start(const std::vector<double>& weights, std::uint32_t sampleRate, std::string& error) {
    // The K-weighting of BS.1770 as analogue prototypes (a high shelf of about
    // +4 dB above 1.7 kHz, and a high pass at 38 Hz), made digital by the
    // bilinear transform at this rate; at 48 kHz they give the coefficients
    // the recommendation lists.
    const double rate = sampleRate;
    if (sampleRate < 8000) {
        error = "the loudness meter does not take " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf_ = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        highPass_ = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    channels_.assign(weights.size(), Channel{});
    for (std::size_t c = 0; c < weights.size(); ++c) channels_[c].weight = weights[c];
    stepFrames_ = static_cast<std::size_t>(std::lround(rate / 10.0));
    stepFilled_ = 0;
    steps_.fill(0.0);
    stepsSeen_ = 0;
    bins_.assign(static_cast<std::size_t>(std::lround((kHighestLufs - kAbsoluteGateLufs) / kBinLu)) + 1, Bin{});
    return true;
}

void GatedLoudness::add(const float* const* channels, std::size_t frames) {
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, stepFrames_ - stepFilled_);
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            Channel& ch = channels_[c];
            if (ch.weight == 0.0) continue;
            // Transposed direct form II, both stages; the states live in registers.
            const Biquad s = shelf_, h = highPass_;
            double s1 = ch.s1, s2 = ch.s2, t1 = ch.t1, t2 = ch.t2, squares = 0.0;
            const float* x = channels[c] + done;
            for (std::size_t i = 0; i < n; ++i) {
                const double in = x[i];
                const double mid = s.b0 * in + s1;
                s1 = s.b1 * in - s.a1 * mid + s2;
                s2 = s.b2 * in - s.a2 * mid;
                const double out = h.b0 * mid + t1;
                t1 = h.b1 * mid - h.a1 * out + t2;
                t2 = h.b2 * mid - h.a2 * out;
                squares += out * out;
            }
            ch.s1 = s1, ch.s2 = s2, ch.t1 = t1, ch.t2 = t2;
            ch.squares += squares;
        }
        stepFilled_ += n;
        done += n;
        if (stepFilled_ == stepFrames_) finishStep();
    }
}

// A 100 ms step is complete: the block of the last four steps (400 ms) goes
// into the histogram once there are four.
void GatedLoudness::finishStep() {
    double weighted = 0.0;
    for (Channel& ch : channels_) {
        weighted += ch.weight * ch.squares;
        ch.squares = 0.0;
    }
    steps_[stepsSeen_ % steps_.size()] = weighted;
    ++stepsSeen_;
    stepFilled_ = 0;
    if (stepsSeen_ < steps_.size()) return;

    double energy = 0.0;
    for (double step : steps_) energy += step;
    energy /= static_cast<double>(steps_.size() * stepFrames_);
    if (!(energy > energyOf(kAbsoluteGateLufs))) return;
    const double bin = std::floor((lufsOf(energy) - kAbsoluteGateLufs) / kBinLu);
    const auto index = static_cast<std::size_t>(std::min(bin, static_cast<double>(bins_.size() - 1)));
    ++bins_[index].count;
    bins_[index].energy += energy;
}

double GatedLoudness::integratedLufs() const {
    std::uint64_t count = 0;
    double energy = 0.0;
    for (const Bin& bin : bins_) {
        count += bin.count;
        energy += bin.energy;
    }
    if (count == 0) return -std::numeric_limits<double>::infinity();
    // Blocks at or above the relative gate, to the histogram's resolution.
    const double gate = lufsOf(energy / static_cast<double>(count)) + kRelativeGateLu;
    const double first = std::max(0.0, std::floor((gate - kAbsoluteGateLufs) / kBinLu));
    count = 0;
    energy = 0.0;
    for (auto i = static_cast<std::size_t>(first); i < bins_.size(); ++i) {
        count += bins_[i].count;
        energy += bins_[i].energy;
    }
    if (count == 0) return -std::numeric_limits<double>::infinity();
    return lufsOf(energy / static_cast<double>(count));
}

}  // namespace wexlo
