// The filter lanes against the plain loop, lane by lane, to the last bit.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gated_loudness.h"

namespace wexlo {
namespace {

// Eight different channels: noise, tones, silence, a click that dies away
// into the denormal range, full-scale square waves.
std::array<std::vector<float>, kLanes> channels(std::size_t frames) {
    std::array<std::vector<float>, kLanes> out;
    for (auto& channel : out) channel.assign(frames, 0.0f);
    std::mt19937 random(3);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    for (std::size_t i = 0; i < frames; ++i) {
        out[0][i] = gauss(random);
        out[1][i] = static_cast<float>(0.5 * std::sin(0.013 * static_cast<double>(i)));
        out[3][i] = i % 200 < 100 ? 1.0f : -1.0f;
        out[4][i] = static_cast<float>(0.9 * std::sin(2.9 * static_cast<double>(i)));
        out[5][i] = i < frames / 3 ? gauss(random) : 0.0f;  // then a long silence
        out[7][i] = 1e-6f * gauss(random);
    }
    out[6][10] = 1.0f;
    return out;
}

TEST(FilterLanes, GiveTheBitsOfThePlainLoopInEveryLane) {
    for (const std::uint32_t rate : {48000u, 44100u, 8000u}) {
        SCOPED_TRACE(rate);
        KWeighting filter;
        std::string error;
        ASSERT_TRUE(filter.design(rate, error)) << error;

        const std::size_t frames = 3 * rate;
        const auto x = channels(frames);

        LaneStates states;
        Lanes squares{};
        std::array<CascadeState, kLanes> plainStates{};
        std::array<double, kLanes> plainSquares{};
        // Uneven blocks, as the steps cut them.
        for (std::size_t at = 0, block = 1; at < frames; at += block, block = block * 13 % 5003 + 1) {
            const std::size_t n = std::min(block, frames - at);
            std::array<const float*, kLanes> lanes;
            for (std::size_t k = 0; k < kLanes; ++k) {
                lanes[k] = x[k].data() + at;
                plainSquares[k] += runCascade(filter, plainStates[k], lanes[k], n);
            }
            filter.run(states, lanes.data(), n, squares);
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            EXPECT_EQ(squares[k], plainSquares[k]) << "lane " << k;
            EXPECT_EQ(states.s1[k], plainStates[k].s1) << "lane " << k;
            EXPECT_EQ(states.t2[k], plainStates[k].t2) << "lane " << k;
        }
        // The click has died away to nothing, not to a denormal that would slow every later sample.
        EXPECT_EQ(plainStates[6].s1, 0.0);
        EXPECT_EQ(plainStates[6].t1, 0.0);
        EXPECT_EQ(plainSquares[2], 0.0);
    }
}

}  // namespace
}  // namespace wexlo
