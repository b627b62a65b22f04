/*
 * Checks that QuantizeInPlace, which rounds floats directly to what a sample format can hold,
 * gives bit for bit the same values as storing them with FromValues and reading them back with
 * ToValues. Both ways start from the same probe values. Kinds it does not handle must be reported
 * and left unchanged.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "wav/sample_blocks.h"

namespace wexlo {
namespace {

// Values near every rounding edge: special values, a fine sweep over full
// scale and past it, and a million random bit patterns (NaNs, subnormals,
// huge values among them). An odd count also runs the loops' tails.
std::vector<float> probeValues() {
    // 1.0000001f is the next float above 1, just past full scale, and 0.5f / 32767.0f is half a
    // step on a scale of 32767.
    std::vector<float> values{0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              1.0000001f,
                              -1.0000001f,
                              0.5f / 32767.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min()};
    // Steps of one millionth from -1.1 to 1.1.
    for (int i = -1'100'000; i <= 1'100'000; ++i) values.push_back(static_cast<float>(i) / 1'000'000.0f);
    // The fixed seed gives the same bit patterns in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 1'000'001; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    return values;
}

TEST(QuantizeInPlace, LeavesWhatStoringAndReadingBackLeaves) {
    const std::vector<float> values = probeValues();
    for (SampleKind kind : {SampleKind::U8, SampleKind::S16, SampleKind::S24, SampleKind::S32, SampleKind::F32}) {
        std::vector<float> fused = values;
        ASSERT_TRUE(sample_blocks::QuantizeInPlace(kind, fused.data(), fused.size()));
        std::vector<unsigned char> raw(values.size() * SampleBytes(kind));
        std::vector<float> roundTrip(values.size());
        ASSERT_TRUE(sample_blocks::FromValues(kind, values.data(), raw.data(), values.size()));
        sample_blocks::ToValues(kind, raw.data(), roundTrip.data(), values.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Bits are compared because NaN is unequal to itself, while 0.0f equals -0.0f and
            // would hide a lost sign. Counting the differences gives one message for each kind,
            // not millions.
            if (std::bit_cast<std::uint32_t>(fused[i]) != std::bit_cast<std::uint32_t>(roundTrip[i])) ++differing;
        }
        EXPECT_EQ(differing, 0u) << static_cast<int>(kind);
    }
}

// The false result tells the caller to take the round trip itself, which works only if the values
// have not been touched.
TEST(QuantizeInPlace, OtherKindsAreLeftToTheRoundTrip) {
    for (SampleKind kind : {SampleKind::F64, SampleKind::ALaw, SampleKind::MuLaw, SampleKind::None}) {
        std::vector<float> values{0.25f, -0.75f};
        EXPECT_FALSE(sample_blocks::QuantizeInPlace(kind, values.data(), values.size()));
        EXPECT_EQ(values, (std::vector<float>{0.25f, -0.75f}));
    }
}

}  // namespace
}  // namespace wexlo
