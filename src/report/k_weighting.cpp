#include "report/k_weighting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/vector_clones.h"

namespace wexlo {

namespace {

constexpr double kTiny = 1e-30;

// Written once for a double and for a vector of them: the lanes do what the
// plain loop does, operation for operation. (Vectors go by reference: as
// values their passing would depend on the machine's calling convention.)
template <typename T>
struct Step {
    const Cascade& c;
    T s1, s2, t1, t2;

    void run(const T& x, T& z) {
        const T y = c.first.b0 * x + s1;
        s1 = c.first.b1 * x - c.first.a1 * y + s2;
        s2 = c.first.b2 * x - c.first.a2 * y;
        z = y + t1;
        t1 = (-(y + y) - c.second.a1 * z) + t2;
        t2 = y - c.second.a2 * z;
    }
};

void flush(double& v) { v = std::fabs(v) < kTiny ? 0.0 : v; }

void flush(Lanes& v) {
    const Lanes magnitude = v < 0 ? -v : v;
    v = magnitude < kTiny ? Lanes{} : v;
}

template <typename T, typename State>
void keep(Step<T>& step, State& state) {
    flush(step.s1), flush(step.s2), flush(step.t1), flush(step.t2);
    state.s1 = step.s1, state.s2 = step.s2, state.t1 = step.t1, state.t2 = step.t2;
}

}  // namespace

double runCascade(const Cascade& cascade, CascadeState& state, const float* x, std::size_t count) {
    Step<double> step{cascade, state.s1, state.s2, state.t1, state.t2};
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double z;
        step.run(static_cast<double>(x[i]), z);
        squares += z * z;
    }
    keep(step, state);
    return squares;
}

// The compiler makes copies for wider registers (base/vector_clones.h), all
// of which give the same bits.
WEXLO_VECTOR_CLONES void runLanes(const Cascade& cascade, LaneStates& states, const float* const* x, std::size_t count,
                                  Lanes& squares) {
    Step<Lanes> step{cascade, states.s1, states.s2, states.t1, states.t2};
    Lanes sum{};
    for (std::size_t i = 0; i < count; ++i) {
        const Lanes in{x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i], x[6][i], x[7][i]};
        Lanes z;
        step.run(in, z);
        sum += z * z;
    }
    squares += sum;
    keep(step, states);
}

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
