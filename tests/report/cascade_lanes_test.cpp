// The filter lanes: vector registers against the plain loop, bit for bit, and
// both against the filters run one sample at a time in double precision.

#include "report/cascade_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "report/high_pass.h"
#include "report/k_weighting.h"

namespace wexlo {
namespace {

// Sixteen different lanes: noise at several levels, tones, silence, values
// near the smallest a float holds, full scale.
std::vector<std::vector<float>> laneSignals(std::size_t count) {
    std::mt19937 random(11);
    std::vector<std::vector<float>> lanes(kCascadeLanes, std::vector<float>(count, 0.0f));
    for (std::size_t k = 0; k < kCascadeLanes; ++k) {
        std::normal_distribution<float> gauss(0.0f, static_cast<float>(std::pow(10.0, -static_cast<double>(k % 6))));
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / 48000.0;
            switch (k % 4) {
                case 0: lanes[k][i] = std::clamp(gauss(random), -1.0f, 1.0f); break;
                case 1: lanes[k][i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * (30.0 + 500.0 * static_cast<double>(k)) * t)); break;
                case 2: lanes[k][i] = k == 2 ? 0.0f : std::numeric_limits<float>::denorm_min() * static_cast<float>(i % 7); break;
                default: lanes[k][i] = i % 2 ? 1.0f : -1.0f; break;
            }
        }
    }
    return lanes;
}

Cascade kWeighting() {
    KWeighting filter;
    std::string error;
    EXPECT_TRUE(filter.design(48000, error)) << error;
    return filter.cascade();
}

Cascade highPass() { return HighPass(120.0, 48000.0).cascade(); }

struct LanesRun {
    std::array<CascadeState, kCascadeLanes> states{};
    std::vector<std::array<double, kCascadeLanes>> sums;  // one per call
};

// The signals fed in calls of the given lengths, the state carried between calls.
LanesRun runInCalls(const Cascade& cascade, const std::vector<std::vector<float>>& lanes,
                    const std::vector<std::size_t>& calls, LanePath path) {
    LanesRun run;
    std::size_t done = 0;
    for (std::size_t count : calls) {
        std::array<const float*, kCascadeLanes> x{};
        for (std::size_t k = 0; k < kCascadeLanes; ++k) x[k] = lanes[k].data() + done;
        run.sums.emplace_back();
        runCascadeLanes(cascade, run.states.data(), x.data(), run.sums.back().data(), count, path);
        done += count;
    }
    return run;
}

struct PathCase {
    const char* name;
    bool loudness;  // the K-weighting, else the LFE's high pass
    std::vector<std::size_t> calls;
};

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class CascadeLanesPaths : public ::testing::TestWithParam<PathCase> {};

// Each vector path the machine has (AVX-512 as Best where it exists, AVX2)
// against the plain loop.
TEST_P(CascadeLanesPaths, VectorAndPlainGiveTheSameBits) {
    const PathCase& row = GetParam();
    const Cascade cascade = row.loudness ? kWeighting() : highPass();
    std::size_t total = 0;
    for (std::size_t count : row.calls) total += count;
    const auto lanes = laneSignals(total);
    const LanesRun plain = runInCalls(cascade, lanes, row.calls, LanePath::Plain);
    for (const LanePath path : {LanePath::Best, LanePath::Avx2}) {
        SCOPED_TRACE(path == LanePath::Best ? "best" : "avx2");
        const LanesRun vector = runInCalls(cascade, lanes, row.calls, path);
        for (std::size_t call = 0; call < row.calls.size(); ++call) {
            for (std::size_t k = 0; k < kCascadeLanes; ++k) {
                ASSERT_EQ(vector.sums[call][k], plain.sums[call][k]) << "call " << call << " lane " << k;
            }
        }
        for (std::size_t k = 0; k < kCascadeLanes; ++k) {
            EXPECT_EQ(vector.states[k].s1, plain.states[k].s1) << k;
            EXPECT_EQ(vector.states[k].s2, plain.states[k].s2) << k;
            EXPECT_EQ(vector.states[k].t1, plain.states[k].t1) << k;
            EXPECT_EQ(vector.states[k].t2, plain.states[k].t2) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CascadeLanesPaths,
    ::testing::Values(PathCase{"LoudnessOneLongCall", true, {20000}},
                      PathCase{"LoudnessOddCalls", true, {1, 3, 4, 5, 255, 256, 257, 1021, 0, 4800}},
                      PathCase{"HighPassOneLongCall", false, {20000}},
                      PathCase{"HighPassOddCalls", false, {1, 3, 4, 5, 255, 257, 1021, 0, 4410}}),
    [](const ::testing::TestParamInfo<PathCase>& row) { return std::string(row.param.name); });

// The lanes filter as the plain double-precision filters do, one sample at a
// time: the loudness's shelf, in single precision, to about float's precision,
// the high pass to double's.
TEST(CascadeLanes, AgreeWithTheFiltersOneSampleAtATime) {
    const std::size_t count = 48000;
    const auto lanes = laneSignals(count);
    const LanesRun loud = runInCalls(kWeighting(), lanes, {count}, LanePath::Best);
    const LanesRun high = runInCalls(highPass(), lanes, {count}, LanePath::Best);
    KWeighting filter;
    std::string error;
    ASSERT_TRUE(filter.design(48000, error));
    for (std::size_t k = 0; k < kCascadeLanes; ++k) {
        KWeighting::State state;
        const double weighted = filter.squares(state, lanes[k].data(), count);
        EXPECT_NEAR(loud.sums[0][k], weighted, 1e-5 * weighted + 1e-60) << k;
        HighPass alone(120.0, 48000.0);
        const double above = alone.filterEnergy(lanes[k].data(), count);
        EXPECT_NEAR(high.sums[0][k], above, 1e-12 * above + 1e-60) << k;
    }
    // Full scale, alternating: far above the shelf, where it lifts by about 4 dB.
    const double lift = 10.0 * std::log10(loud.sums[0][3] / static_cast<double>(count));
    EXPECT_NEAR(lift, 4.0, 0.5);
}

}  // namespace
}  // namespace wexlo
