// The separator's streams: the identity of the parts, what each signal class
// gives, alignment and length, and the same bits however the input is cut.

#include "separation/separator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "signals.h"

namespace wexlo::separation {
namespace {

using testing::decibels;
using testing::energy;
using testing::noise;
using testing::peak;
using testing::separate;
using testing::sine;

constexpr std::uint32_t kRate = 48000;

// A mix of everything: a centred voice, a source panned left, independent
// ambience, and a bass; loud enough that rounding is at its largest.
struct Mix {
    std::vector<float> left, right;
};

// Both channels share the voice and the bass. The guitar is panned by the gains 0.92 and 0.38,
// whose squares add up to about 0.99, so its total power stays close to that of the unpanned tone.
// The two noise seeds must differ, or the ambience would be equal in both channels and count as
// centre.
Mix busyMix(std::size_t count, std::uint32_t rate) {
    const auto voice = sine(count, 440.0, rate, 0.3f);
    const auto guitar = sine(count, 1234.5, rate, 0.3f);
    const auto bass = sine(count, 55.0, rate, 0.2f);
    const auto ambienceL = noise(count, 1, 0.1f);
    const auto ambienceR = noise(count, 2, 0.1f);
    Mix mix{std::vector<float>(count), std::vector<float>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        mix.left[i] = voice[i] + 0.92f * guitar[i] + bass[i] + ambienceL[i];
        mix.right[i] = voice[i] + 0.38f * guitar[i] + bass[i] + ambienceR[i];
    }
    return mix;
}

TEST(Separator, PartsAddUpToEachInputInEverySample) {
    for (std::uint32_t rate : {8000u, 44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const Mix mix = busyMix(rate, rate);  // one second
        const Streams s = separate(mix.left, mix.right, rate);
        ASSERT_EQ(s[kCentre].size(), mix.left.size());
        double worst = 0;
        for (std::size_t i = 0; i < mix.left.size(); ++i) {
            // Each sum is formed in float and only then widened, so the limit has to cover these
            // additions as well as the rounding in the streams. LO is not in the sum: it is an
            // extra band, not a part of the identity.
            const double left = s[kDirectLeft][i] + s[kCentre][i] + s[kAmbienceLeft][i];
            const double right = s[kDirectRight][i] + s[kCentre][i] + s[kAmbienceRight][i];
            worst = std::max({worst, std::fabs(left - mix.left[i]), std::fabs(right - mix.right[i])});
        }
        // A few roundings of single precision at values below 2.
        EXPECT_LE(worst, 8 * std::numeric_limits<float>::epsilon());
    }
}

TEST(Separator, EqualChannelsAreAllCentre) {
    const auto mono = busyMix(kRate, kRate).left;
    const Streams s = separate(mono, mono, kRate);
    // 90 dB below full scale as an amplitude: 10^-4.5, about 3.2e-5. LO is left out of the loop
    // below because the 55 Hz bass of the mix belongs in it.
    const double limit = std::pow(10.0, -90.0 / 20.0);
    for (Stream side : {kDirectLeft, kDirectRight, kAmbienceLeft, kAmbienceRight}) {
        SCOPED_TRACE(kStreamNames[side]);
        EXPECT_LT(peak(s[side]), limit);
    }
    double worst = 0;
    for (std::size_t i = 0; i < mono.size(); ++i) worst = std::max(worst, std::fabs(double(s[kCentre][i]) - mono[i]));
    EXPECT_LT(worst, limit);
}

TEST(Separator, IndependentNoiseIsAmbienceWithoutCentre) {
    const std::size_t count = 5 * kRate;
    const auto left = noise(count, 11);
    const auto right = noise(count, 12);
    const Streams s = separate(left, right, kRate);
    // The mean energy of one channel is the yardstick; -15 dB of it is about 3 percent. The noise
    // has a mean near zero, so the normalised cross sum below can serve as the correlation.
    const double input = 0.5 * (energy(left) + energy(right));
    EXPECT_LE(decibels(energy(s[kCentre]) / input), -15.0);
    double cross = 0;
    for (std::size_t i = 0; i < count; ++i) cross += double(s[kAmbienceLeft][i]) * s[kAmbienceRight][i];
    const double correlation = cross / std::sqrt(energy(s[kAmbienceLeft]) * energy(s[kAmbienceRight]));
    EXPECT_LT(std::fabs(correlation), 0.1);
    // Most of it is ambience, not direct sound.
    EXPECT_GT(energy(s[kAmbienceLeft]) / energy(left), 0.5);
}

TEST(Separator, HardPannedSourceStaysOnItsSide) {
    const std::size_t count = 2 * kRate;
    const auto source = sine(count, 700.0, kRate);
    const std::vector<float> silence(count, 0.0f);
    const Streams s = separate(source, silence, kRate);
    const double input = energy(source);
    // These are energy ratios, so -40 dB means at most 1/10000 of the source.
    EXPECT_LE(decibels(energy(s[kCentre]) / input), -40.0);
    EXPECT_LE(decibels(energy(s[kDirectRight]) / input), -40.0);
    EXPECT_GE(energy(s[kDirectLeft]) / input, 0.95);
}

TEST(Separator, PartlyPannedSourceSharesOnlyWithTheCentre) {
    // Louder on the left: its common part goes to the centre, the rest to DL,
    // nothing to the right.
    const std::size_t count = 2 * kRate;
    const auto source = sine(count, 700.0, kRate);
    std::vector<float> left(count), right(count);
    for (std::size_t i = 0; i < count; ++i) {
        left[i] = 0.9f * source[i];
        right[i] = 0.3f * source[i];
    }
    const Streams s = separate(left, right, kRate);
    // With the source energy taken as 1, the input is 0.81 + 0.09 = 0.90. If the whole common
    // part, 0.3 of the source, is in the centre, that is 0.09 / 0.90 = 0.1, and the remaining 0.6
    // on the left gives 0.36 / 0.90 = 0.4. The limits of 0.05 and 0.3 leave room below these.
    const double input = energy(left) + energy(right);
    EXPECT_LE(decibels(energy(s[kDirectRight]) / input), -40.0);
    EXPECT_GT(energy(s[kCentre]) / input, 0.05);
    EXPECT_GT(energy(s[kDirectLeft]) / input, 0.3);
}

// Sum of squares of the part of y that follows x with one gain.
double explainedBy(const std::vector<float>& y, const std::vector<float>& x) {
    double xy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) xy += static_cast<double>(x[i]) * y[i];
    return xy * xy / energy(x);
}

// A noise source panned with the constant-power law (position -1 hard left,
// 0 centre, 1 hard right).
Mix panned(const std::vector<float>& source, double position) {
    const double angle = (position + 1.0) * std::numbers::pi / 4.0;
    Mix mix{source, source};
    for (std::size_t i = 0; i < source.size(); ++i) {
        mix.left[i] = static_cast<float>(std::cos(angle)) * source[i];
        mix.right[i] = static_cast<float>(std::sin(angle)) * source[i];
    }
    return mix;
}

TEST(Separator, PannedSourceOverAmbienceKeepsItsDirectSoundOutOfTheAmbience) {
    // Ambience 10 dB below the source: a mask that scales each channel by its
    // share of direct power would leave about a tenth of the source's energy
    // in the ambience; the projection on the principal direction leaves none
    // to speak of.
    const std::size_t count = 4 * kRate;
    const auto source = noise(count, 21);
    for (double position : {-1.0, -0.6, -0.3, 0.0, 0.4, 1.0}) {
        SCOPED_TRACE(position);
        Mix mix = panned(source, position);
        const auto ambienceL = noise(count, 22, 0.25f * 0.316f);
        const auto ambienceR = noise(count, 23, 0.25f * 0.316f);
        for (std::size_t i = 0; i < count; ++i) {
            mix.left[i] += ambienceL[i];
            mix.right[i] += ambienceR[i];
        }
        const Streams s = separate(mix.left, mix.right, kRate);
        const double inAmbience = explainedBy(s[kAmbienceLeft], source) + explainedBy(s[kAmbienceRight], source);
        EXPECT_LE(decibels(inAmbience / energy(source)), -25.0);
        // And the ambience is still found: AL and AR hold (mixed between
        // them) at least the part of it that lies off the source's direction.
        EXPECT_GT((energy(s[kAmbienceLeft]) + energy(s[kAmbienceRight])) / (energy(ambienceL) + energy(ambienceR)),
                  0.4);
    }
}

TEST(Separator, PartsPlacedOnFiveSpeakersKeepTheLevelOfTheirSource) {
    // DL, DR, CE from one speaker at +3 dB, AL and AR: the same energy as
    // the two inputs, for sources in the middle, near it and at a side,
    // ambience, and a source well above ambience. (A source halfway to a
    // side loses some: see bin_masks.h.)
    const std::size_t count = 4 * kRate;
    const auto source = noise(count, 31);
    struct Case {
        const char* name;
        double level, position, ambience;  // source level and pan position, ambience level
    } cases[] = {
        {"centre", 1, 0, 0},
        {"a fifth of the way right", 1, 0.2, 0},
        {"a tenth of the way left", 1, -0.1, 0},
        {"hard left", 1, -1, 0},
        {"ambience", 0, 0, 1},
        {"centre over ambience 15 dB down", 1, 0, 0.18},
        {"hard left over ambience 15 dB down", 1, -1, 0.18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mix direct = panned(source, c.position);
        const auto ambienceL = noise(count, 33, static_cast<float>(0.25 * c.ambience));
        const auto ambienceR = noise(count, 34, static_cast<float>(0.25 * c.ambience));
        std::vector<float> left(count), right(count);
        for (std::size_t i = 0; i < count; ++i) {
            left[i] = static_cast<float>(c.level) * direct.left[i] + ambienceL[i];
            right[i] = static_cast<float>(c.level) * direct.right[i] + ambienceR[i];
        }
        const Streams s = separate(left, right, kRate);
        const double parts = energy(s[kDirectLeft]) + energy(s[kDirectRight]) + 2.0 * energy(s[kCentre]) +
                             energy(s[kAmbienceLeft]) + energy(s[kAmbienceRight]);
        EXPECT_NEAR(decibels(parts / (energy(left) + energy(right))), 0.0, 0.5);
    }
}

TEST(Separator, LowBandKeepsTheBassAndDropsTheRest) {
    const std::size_t count = 2 * kRate;
    const std::size_t settled = kRate / 2;
    struct Case {
        double hz;
        double minDb, maxDb;  // LO against FL + FR
    } cases[] = {{40.0, -0.5, 0.5},  {60.0, -0.5, 0.5},  {100.0, -7.0, -5.0},
                 {150.0, -200, -30}, {250.0, -200, -40}, {1000.0, -200, -40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const auto tone = sine(count, c.hz, kRate, 0.25f);
        const Streams s = separate(tone, tone, kRate);
        const double level = decibels(energy(s[kLowBand], settled) / (4.0 * energy(tone, settled)));
        EXPECT_GE(level, c.minDb);
        EXPECT_LE(level, c.maxDb);
    }
}

TEST(Separator, LevelScalesEveryStreamAndChangesNoDecision) {
    // A power of two scales every sample exactly, so the streams must come
    // out scaled by the same power, bit for bit: the decision is a matter of
    // ratios, at 300 dB up as at 240 dB down.
    const Mix mix = busyMix(kRate, kRate);
    const Streams reference = separate(mix.left, mix.right, kRate);
    for (int exponent : {-40, -20, 20, 50}) {
        SCOPED_TRACE(exponent);
        const float factor = std::ldexp(1.0f, exponent);
        std::vector<float> left(mix.left), right(mix.right);
        for (auto& v : left) v *= factor;
        for (auto& v : right) v *= factor;
        const Streams s = separate(left, right, kRate);
        for (std::size_t k = 0; k < kStreamCount; ++k) {
            std::vector<float> expected(reference[k]);
            for (auto& v : expected) v *= factor;
            EXPECT_EQ(s[k], expected) << kStreamNames[k];
        }
    }
}

TEST(Separator, SampleThatIsNotANumberStaysInItsOwnSample) {
    const std::size_t count = 3 * kRate;
    const std::size_t at = kRate / 2;
    auto centre = sine(count, 440.0, kRate, 0.5f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        auto left = centre;
        left[at] = bad;
        const Streams s = separate(left, centre, kRate);
        // Only the left ambience may carry the bad value, and only at its own sample, where the
        // parts cannot add up to a number anyway. LO must stay finite although it draws on both
        // channels.
        for (Stream k : {kCentre, kDirectLeft, kDirectRight, kAmbienceRight, kLowBand}) {
            for (float v : s[k]) ASSERT_TRUE(std::isfinite(v)) << kStreamNames[k];
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (i != at) {
                ASSERT_TRUE(std::isfinite(s[kAmbienceLeft][i])) << i;
            }
        }
        // A second later the centre is found again.
        double worst = 0;
        // The last second starts at sample 96000, one and a half seconds after the bad one at
        // 24000.
        for (std::size_t i = count - kRate; i < count; ++i)
            worst = std::max(worst, std::fabs(double(s[kCentre][i]) - centre[i]));
        EXPECT_LT(worst, 1e-4);
    }
}

TEST(Separator, BurstAtTheFloatLimitIsForgottenASecondLater) {
    const std::size_t count = 3 * kRate;
    const auto centre = sine(count, 440.0, kRate, 0.5f);
    auto left = centre;
    auto right = centre;
    // Adding two such samples already overflows a float, as does squaring one, so a running sum or
    // average could stay infinite or NaN for good. Only the last second is checked; what the
    // streams hold during the burst is left open.
    for (std::size_t i = kRate / 2; i < kRate / 2 + 2000; ++i) left[i] = right[i] = std::numeric_limits<float>::max();
    const Streams s = separate(left, right, kRate);
    double worst = 0;
    for (std::size_t i = count - kRate; i < count; ++i) {
        for (const auto& stream : s) ASSERT_TRUE(std::isfinite(stream[i])) << i;
        worst = std::max(worst, std::fabs(double(s[kCentre][i]) - centre[i]));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(Separator, ImpulseInTheCentrePeaksAtItsOwnSample) {
    const std::size_t count = 10000;
    // The first and last positions are the hard ones, as there is no signal before or after them.
    // Between equal peaks the search keeps the earliest, since its comparison is strict.
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{777}, std::size_t{5000}, count - 1}) {
        SCOPED_TRACE(at);
        std::vector<float> x(count, 0.0f);
        x[at] = 0.8f;
        const Streams s = separate(x, x, kRate);
        ASSERT_EQ(s[kCentre].size(), count);
        std::size_t where = 0;
        for (std::size_t i = 1; i < count; ++i)
            if (std::fabs(s[kCentre][i]) > std::fabs(s[kCentre][where])) where = i;
        EXPECT_EQ(where, at);
        EXPECT_NEAR(s[kCentre][at], 0.8f, 1e-5);
    }
}

TEST(Separator, EveryStreamIsAsLongAsTheInput) {
    // Several counts lie on or next to powers of two, where an error of one at a block edge would
    // show. With 0, Push is never called and Finish alone must leave the streams empty.
    for (std::size_t count : {0, 1, 1023, 1024, 1025, 2048, 2049, 48001}) {
        SCOPED_TRACE(count);
        const auto left = noise(count, 3);
        const auto right = noise(count, 4);
        const Streams s = separate(left, right, kRate);
        for (const auto& stream : s) EXPECT_EQ(stream.size(), count);
        if (count > 0) {
            // The tail is there: the last sample adds up too.
            const std::size_t last = count - 1;
            EXPECT_NEAR(s[kDirectLeft][last] + s[kCentre][last] + s[kAmbienceLeft][last], left[last], 1e-6);
        }
    }
}

TEST(Separator, SameBitsForEveryBlockSizeAndEveryRun) {
    // 30011 is not a multiple of any tested block size above 1, so those runs end with a short
    // push. The reference takes the whole signal in one push.
    const Mix mix = busyMix(30011, kRate);
    const Streams reference = separate(mix.left, mix.right, kRate, mix.left.size());
    for (std::size_t block : {1, 7, 1023, 1024, 1025, 4096}) {
        SCOPED_TRACE(block);
        const Streams s = separate(mix.left, mix.right, kRate, block);
        for (std::size_t k = 0; k < kStreamCount; ++k) EXPECT_EQ(s[k], reference[k]) << kStreamNames[k];
    }
}

TEST(Separator, NothingIsTakenAfterFinish) {
    Separator separator(kRate);
    Streams out;
    const auto x = noise(1000, 5);
    separator.Push(x.data(), x.data(), x.size(), out);
    separator.Finish(out);
    // After Finish both calls must add nothing: the centre stays at 1000 samples instead of
    // growing to 2000.
    separator.Push(x.data(), x.data(), x.size(), out);
    separator.Finish(out);
    EXPECT_EQ(out[kCentre].size(), x.size());
}

}  // namespace
}  // namespace wexlo::separation
