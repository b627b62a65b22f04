// Our K-weighting and gates against libebur128's, channel weights included.

#include "gated_loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "loudness_meter.h"

namespace wexlo {
namespace {

using Planes = std::vector<std::vector<float>>;

// The signals are made when a test runs, not when it is registered.
struct LoudnessCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char* name;
    std::uint32_t rate;
    // A plain function pointer, so the lambdas in the table can't capture. All planes of a case
    // must have the same length, because the test takes its frame count from the first.
    Planes (*channels)();  // FL FR FC LFE SL SR, or L R
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LoudnessCase& row, std::ostream* out) { *out << row.name; }

// The level is that of the sine's peak, not its RMS: -20 dBFS gives an amplitude of 0.1.
std::vector<float> tone(std::uint32_t rate, double seconds, double dbfs, double hz) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return out;
}

// Clamped to full scale, so at a high rms the real level falls slightly below the one asked for.
// The same seed gives the same samples, which is why each channel of a case has its own.
std::vector<float> noise(std::uint32_t rate, double seconds, double rms, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, static_cast<float>(rms));
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (float& v : out) v = std::max(-1.0f, std::min(1.0f, gauss(random)));
    return out;
}

std::vector<float> concat(std::vector<float> first, const std::vector<float>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<float> quiet(std::uint32_t rate, double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * rate));
}

constexpr std::uint32_t r = 48000;
const LoudnessCase kLoudnessCases[] = {
    {"FrontSine", r,
     [] { return Planes{tone(r, 5, -18, 1000), quiet(r, 5), quiet(r, 5), quiet(r, 5), quiet(r, 5), quiet(r, 5)}; }},
    {"SurroundSineWeighsMore", r,
     [] { return Planes{quiet(r, 5), quiet(r, 5), quiet(r, 5), quiet(r, 5), tone(r, 5, -20, 3000), quiet(r, 5)}; }},
    {"LfeAloneDoesNotCount", r,
     [] { return Planes{quiet(r, 3), quiet(r, 3), quiet(r, 3), tone(r, 3, -6, 60), quiet(r, 3), quiet(r, 3)}; }},
    {"NoiseInAllSix", r,
     [] {
         // Unequal levels per channel, so that swapped channels or weights would change the sum.
         // The LFE is the loudest and must still add nothing.
         return Planes{noise(r, 6, 0.1, 1), noise(r, 6, 0.05, 2), noise(r, 6, 0.2, 3),
                       noise(r, 6, 0.3, 4), noise(r, 6, 0.02, 5), noise(r, 6, 0.08, 6)};
     }},
    // Loud and quiet stretches: the relative gate drops the quiet one.
    {"RelativeGate", r,
     [] {
         // The second tone is 30 dB below the first: above the absolute gate at -70 LUFS, but more
         // than 10 LU under the loud part, so only the relative gate can remove it.
         return Planes{concat(tone(r, 4, -10, 500), tone(r, 4, -40, 500)), concat(noise(r, 4, 0.1, 7), quiet(r, 4))};
     }},
    {"StereoAt44100", 44100,
     [] {
         return Planes{noise(44100, 5, 0.1, 8), tone(44100, 5, -15, 100)};
     }},
    {"StereoAt32000LowTone", 32000,
     [] {
         return Planes{tone(32000, 5, -12, 40), tone(32000, 5, -30, 12000)};
     }},
};

class GatedLoudnessAgainstLibebur128 : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(GatedLoudnessAgainstLibebur128, AgreesWithinAHundredthOfALoudnessUnit) {
    const LoudnessCase& row = GetParam();
    const Planes channels = row.channels();
    // Six planes mean the surround layout, whose weights and roles below must follow the same
    // channel order; anything else is taken as stereo.
    const bool set = channels.size() == 6;
    const std::vector<double> weights =
        set ? std::vector<double>{1.0, 1.0, 1.0, 0.0, 1.41, 1.41} : std::vector<double>{1.0, 1.0};
    // Unused is the counterpart of the 0.0 weight: both meters leave the LFE out.
    const std::vector<SpeakerRole> roles =
        set ? std::vector<SpeakerRole>{SpeakerRole::Left,   SpeakerRole::Right,        SpeakerRole::Center,
                                       SpeakerRole::Unused, SpeakerRole::LeftSurround, SpeakerRole::RightSurround}
            : std::vector<SpeakerRole>{SpeakerRole::Left, SpeakerRole::Right};

    const std::size_t frames = channels[0].size();
    // The reference takes interleaved frames, while our meter takes one buffer per channel.
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels.size(); ++c) interleaved[i * channels.size() + c] = channels[c][i];
    }
    LoudnessMeter reference;
    std::string error;
    ASSERT_TRUE(reference.start(roles, row.rate, error)) << error;
    reference.add(interleaved.data(), frames);

    // Fed in uneven blocks that cross the 100 ms steps anywhere.
    GatedLoudness ours;
    ASSERT_TRUE(ours.start(weights, row.rate, error)) << error;
    std::vector<const float*> planes(channels.size());
    // Block sizes run 1, 8, 57, 400, 2801, 1606 and so on. The + 1 keeps a block from being empty,
    // which would stall the loop.
    for (std::size_t at = 0, block = 1; at < frames; at += block, block = block * 7 % 9001 + 1) {
        for (std::size_t c = 0; c < planes.size(); ++c) planes[c] = channels[c].data() + at;
        // The last block is cut to the frames that remain, so no plane is read past its end.
        ours.add(planes.data(), std::min(block, frames - at));
    }

    const double expected = reference.integratedLufs();
    // The LFE-only case has no loudness in either meter. Two infinities can't go through
    // EXPECT_NEAR, as their difference is NaN.
    if (std::isinf(expected)) {
        EXPECT_TRUE(std::isinf(ours.integratedLufs()));
    } else {
        EXPECT_NEAR(ours.integratedLufs(), expected, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, GatedLoudnessAgainstLibebur128, ::testing::ValuesIn(kLoudnessCases),
                         [](const ::testing::TestParamInfo<LoudnessCase>& row) { return row.param.name; });

// A full-scale sine has a mean square of 0.5, or -3.01 dB; near 1 kHz the K-weighting's gain
// cancels the -0.691 offset of the loudness formula.
TEST(GatedLoudness, FullScaleSineInOneFrontChannelIsMinus3Lufs) {
    GatedLoudness meter;
    std::string error;
    ASSERT_TRUE(meter.start({1.0, 1.0}, 48000, error)) << error;
    const std::vector<float> sine = tone(48000, 2, 0, 997);
    const std::vector<float> quiet(sine.size());
    const float* planes[] = {sine.data(), quiet.data()};
    meter.add(planes, sine.size());
    EXPECT_NEAR(meter.integratedLufs(), -3.01, 0.05);
}

TEST(GatedLoudness, TooShortOrSilentHasNoLoudness) {
    GatedLoudness meter;
    std::string error;
    ASSERT_TRUE(meter.start({1.0}, 48000, error)) << error;
    // At 48 kHz this fills three 100 ms steps of 4800 frames and leaves the fourth unfinished, so
    // there is no block to gate, however loud the tone.
    const std::vector<float> loud = tone(48000, 0.39, -10, 1000);  // less than one 400 ms block
    const float* planes[] = {loud.data()};
    meter.add(planes, loud.size());
    EXPECT_TRUE(std::isinf(meter.integratedLufs()));
    // A rate the filter design refuses makes start return false before it touches the channels or
    // steps.
    EXPECT_FALSE(meter.start({1.0}, 4000, error));
}

}  // namespace
}  // namespace wexlo
