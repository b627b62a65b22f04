#include "report/k_weighting.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/vector_clones.h"

namespace wexlo {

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

// The compiler makes copies for wider registers (base/vector_clones.h), all
// of which give the same bits. (The vectors go by reference: as values their
// passing would depend on the machine's calling convention.)
WEXLO_VECTOR_CLONES void KWeighting::run(LaneStates& states, const float* const* x, std::size_t count,
                                         Lanes& squares) const {
    Lanes s1 = states.s1, s2 = states.s2, t1 = states.t1, t2 = states.t2;
    Lanes sum{};
    // The feedback products come last in each sum, so that one sample waits
    // on the last for an addition, a multiplication and a subtraction.
    for (std::size_t i = 0; i < count; ++i) {
        const Lanes in{x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i], x[6][i], x[7][i]};
        const Lanes y = shelf.b0 * in + s1;
        s1 = (shelf.b1 * in + s2) - shelf.a1 * y;
        s2 = shelf.b2 * in - shelf.a2 * y;
        const Lanes z = y + t1;
        t1 = (t2 - (y + y)) - highPass.a1 * z;
        t2 = y - highPass.a2 * z;
        sum += z * z;
    }
    squares += sum;
    for (Lanes* v : {&s1, &s2, &t1, &t2}) *v = (*v < 0 ? -*v : *v) < 1e-30 ? Lanes{} : *v;
    states = {s1, s2, t1, t2};
}

std::size_t stepFramesAt(std::uint32_t sampleRate) {
    return static_cast<std::size_t>(std::lround(static_cast<double>(sampleRate) / 10.0));
}

namespace {

constexpr double kOffset = -0.691;  // BS.1770: loudness = -0.691 + 10 log10(weighted mean square)

double lufsOf(double energy) { return kOffset + 10.0 * std::log10(energy); }
double energyOf(double lufs) { return std::pow(10.0, (lufs - kOffset) / 10.0); }

}  // namespace

double gatedLoudnessLufs(const std::vector<double>& steps, std::size_t stepFrames) {
    std::vector<double> blocks;
    for (std::size_t s = 3; s < steps.size(); ++s)
        blocks.push_back((steps[s - 3] + steps[s - 2] + steps[s - 1] + steps[s]) / static_cast<double>(4 * stepFrames));
    // The mean energy of the blocks above `gate`; 0 when none is.
    const auto meanAbove = [&blocks](double gate) {
        double sum = 0.0;
        std::size_t count = 0;
        for (double block : blocks) {
            if (block > gate) sum += block, ++count;
        }
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolute = meanAbove(energyOf(-70.0));
    const double relative = absolute > 0.0 ? meanAbove(energyOf(lufsOf(absolute) - 10.0)) : 0.0;
    return relative > 0.0 ? lufsOf(relative) : -std::numeric_limits<double>::infinity();
}

}  // namespace wexlo
