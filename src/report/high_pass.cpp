#include "report/high_pass.h"

#include <cmath>
#include <numbers>

namespace wexlo {

namespace {

// One high-pass section of quality q (the audio-EQ cookbook's form).
auto section(double cornerHz, double sampleRate, double q) {
    const double w = 2.0 * std::numbers::pi * cornerHz / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double cosw = std::cos(w);
    const double a0 = 1.0 + alpha;
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    return Coefficients{(1.0 + cosw) / 2.0 / a0, -(1.0 + cosw) / a0, (1.0 + cosw) / 2.0 / a0, -2.0 * cosw / a0,
                        (1.0 - alpha) / a0};
}

}  // namespace

HighPass::HighPass(double cornerHz, double sampleRate) {
    // The two sections of a 4th-order Butterworth: q = 1 / (2 cos(k pi / 8)), k = 1, 3.
    const double qs[2] = {1.0 / (2.0 * std::cos(std::numbers::pi / 8.0)),
                          1.0 / (2.0 * std::cos(3.0 * std::numbers::pi / 8.0))};
    Biquad* const sections[2] = {&sections_.first, &sections_.second};
    for (int i = 0; i < 2; ++i) {
        const auto c = section(cornerHz, sampleRate, qs[i]);
        *sections[i] = Biquad{c.b0, c.b1, c.b2, c.a1, c.a2};
    }
}

Cascade HighPass::cascade() const { return sections_; }

void HighPass::resume(const CascadeState& state) { state_ = state; }

double HighPass::filterEnergy(const float* input, std::size_t count) {
    const double energy = runCascadeInDouble(sections_, state_, input, count);
    // A decayed state is set to zero, so that a long silent end does not run on denormal numbers.
    if (std::fabs(state_.s1) < 1e-30 && std::fabs(state_.s2) < 1e-30) state_.s1 = state_.s2 = 0.0;
    if (std::fabs(state_.t1) < 1e-30 && std::fabs(state_.t2) < 1e-30) state_.t1 = state_.t2 = 0.0;
    return energy;
}

}  // namespace wexlo
