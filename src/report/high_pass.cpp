#include "report/high_pass.h"

#include <cmath>
#include <initializer_list>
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
    for (int i = 0; i < 2; ++i) {
        const auto c = section(cornerHz, sampleRate, qs[i]);
        stages_[i] = Biquad{c.b0, c.b1, c.b2, c.a1, c.a2};
    }
}

Cascade HighPass::cascade() const {
    const Biquad& a = stages_[0];
    const Biquad& b = stages_[1];
    return {{a.b0, a.b1, a.b2, a.a1, a.a2}, {b.b0, b.b1, b.b2, b.a1, b.a2}};
}

void HighPass::resume(const CascadeState& state) {
    stages_[0].z1 = state.s1, stages_[0].z2 = state.s2;
    stages_[1].z1 = state.t1, stages_[1].z2 = state.t2;
}

double HighPass::filterEnergy(const float* input, std::size_t count) {
    Biquad s0 = stages_[0];
    Biquad s1 = stages_[1];
    double energy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = input[i];
        const double y0 = s0.b0 * x + s0.z1;
        s0.z1 = s0.b1 * x - s0.a1 * y0 + s0.z2;
        s0.z2 = s0.b2 * x - s0.a2 * y0;
        const double y1 = s1.b0 * y0 + s1.z1;
        s1.z1 = s1.b1 * y0 - s1.a1 * y1 + s1.z2;
        s1.z2 = s1.b2 * y0 - s1.a2 * y1;
        energy += y1 * y1;
    }
    // A decayed state is set to zero, so that a long silent end does not run on denormal numbers.
    for (Biquad* s : {&s0, &s1}) {
        if (std::fabs(s->z1) < 1e-30 && std::fabs(s->z2) < 1e-30) s->z1 = s->z2 = 0.0;
    }
    stages_[0] = s0;
    stages_[1] = s1;
    return energy;
}

}  // namespace wexlo
