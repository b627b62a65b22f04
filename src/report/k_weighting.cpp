#include "report/k_weighting.h"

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

bool KWeighting::design(std::uint32_t rateHz, std::string& error) {
    // The analogue prototypes (a high shelf of about +4 dB above 1.7 kHz, and a
    // high pass at 38 Hz), made digital by the bilinear transform at this rate;
    // at 48 kHz they give the coefficients the recommendation lists.
    const double rate = rateHz;
    if (rateHz < 8000) {
        error = "the loudness meter does not take " + std::to_string(rateHz) + " Hz";
        return false;
    }
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        highPass = {2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    sampleRate = rateHz;
    return true;
}

std::size_t stepFramesAt(std::uint32_t sampleRate) {
    return static_cast<std::size_t>(std::lround(static_cast<double>(sampleRate) / 10.0));
}

void LoudnessGate::start(std::size_t stepFrames) {
    stepFrames_ = stepFrames;
    std::fill(std::begin(steps_), std::end(steps_), 0.0);
    stepsSeen_ = 0;
    bins_.assign(static_cast<std::size_t>(std::lround((kHighestLufs - kAbsoluteGateLufs) / kBinLu)) + 1, Bin{});
}

// The block of the last four steps (400 ms) goes into the histogram once there are four.
void LoudnessGate::addStep(double weightedSquares) {
    constexpr std::size_t kSteps = std::size(decltype(steps_){});
    steps_[stepsSeen_ % kSteps] = weightedSquares;
    ++stepsSeen_;
    if (stepsSeen_ < kSteps) return;

    double energy = 0.0;
    for (double step : steps_) energy += step;
    energy /= static_cast<double>(kSteps * stepFrames_);
    if (!(energy > energyOf(kAbsoluteGateLufs))) return;
    const double bin = std::floor((lufsOf(energy) - kAbsoluteGateLufs) / kBinLu);
    const auto index = static_cast<std::size_t>(std::min(bin, static_cast<double>(bins_.size() - 1)));
    ++bins_[index].count;
    bins_[index].energy += energy;
}

double LoudnessGate::integratedLufs() const {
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
