// Our true peak against libebur128's, on signals whose peaks fall between samples.

#include "report/true_peak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "loudness_meter.h"

namespace wexlo {
namespace {

constexpr std::uint32_t kRate = 48000;

std::vector<float> sineWave(double amplitude, double hz, double phase, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(amplitude *
                                    std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
    }
    return out;
}

std::vector<float> noise(double amplitude, std::size_t count) {
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, static_cast<float>(amplitude));
    std::vector<float> out(count);
    for (float& v : out) v = std::max(-1.0f, std::min(1.0f, gauss(random)));
    return out;
}

std::vector<float> concat(std::vector<float> first, const std::vector<float>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The signals are made when a test runs, not when it is registered.
struct SignalCase {
    const char* name;
    std::vector<float> (*samples)();
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

std::vector<float> burst() {
    std::vector<float> out = sineWave(0.9, 997, 0.3, 48000);
    std::fill(out.begin(), out.begin() + 24000, 0.0f);
    std::fill(out.begin() + 24480, out.end(), 0.0f);
    return out;
}

std::vector<float> clicks() {
    std::vector<float> out(20000, 0.0f);
    out[5000] = 0.5f;
    out[5001] = 0.5f;  // two equal samples: the peak lies between them
    out[12000] = -0.7f;
    return out;
}

const SignalCase kSignalCases[] = {
    {"Sine1kHz", [] { return sineWave(0.5, 1000, 0.0, 48000); }},
    // A quarter of the rate, 45 degrees off the samples: the classic intersample peak.
    {"QuarterRateBetweenSamples", [] { return sineWave(0.5, 12000, std::numbers::pi / 4, 48000); }},
    {"Sine5kHzOddPhase", [] { return sineWave(0.8, 5000, 0.7, 48000); }},
    {"Sine15kHz", [] { return sineWave(0.6, 15000, 0.2, 48000); }},
    {"GaussianNoise", [] { return noise(0.2, 96000); }},
    {"ToneBurstInSilence", burst},
    {"Clicks", clicks},
};

class TruePeakAgainstLibebur128 : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TruePeakAgainstLibebur128, AgreesWithinAFewHundredthsOfADecibel) {
    const std::vector<float> samples = GetParam().samples();
    LoudnessMeter reference;
    std::string error;
    ASSERT_TRUE(reference.start({SpeakerRole::Left}, kRate, error, true)) << error;
    reference.add(samples.data(), samples.size());
    float samplePeak = 0.0f;
    for (float v : samples) samplePeak = std::max(samplePeak, std::fabs(v));
    const double expected = std::max(reference.truePeak(0), static_cast<double>(samplePeak));

    // Fed in uneven blocks, so that the history carried between blocks counts.
    TruePeak ours;
    for (std::size_t at = 0, block = 1; at < samples.size(); at += block, block = block * 3 % 4093 + 1) {
        ours.add(samples.data() + at, std::min(block, samples.size() - at));
    }
    EXPECT_NEAR(20.0 * std::log10(ours.peak()), 20.0 * std::log10(expected), 0.05);
    EXPECT_GE(ours.peak(), samplePeak);
}

INSTANTIATE_TEST_SUITE_P(Signals, TruePeakAgainstLibebur128, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& row) { return row.param.name; });

// The quarter-rate sine 45 degrees off its samples peaks 3 dB above them. It
// fades in, so that no abrupt start rings above the steady peak.
TEST(TruePeak, FindsThePeakBetweenSamples) {
    std::vector<float> samples = sineWave(0.5, 12000, std::numbers::pi / 4, 4800);
    for (std::size_t i = 0; i < 480; ++i) {
        samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / 480.0));
    }
    TruePeak meter;
    meter.add(samples.data(), samples.size());
    EXPECT_NEAR(20.0 * std::log10(meter.peak()), 20.0 * std::log10(0.5), 0.05);
    float samplePeak = 0.0f;
    for (float v : samples) samplePeak = std::max(samplePeak, std::fabs(v));
    EXPECT_NEAR(20.0 * std::log10(samplePeak), 20.0 * std::log10(0.5) - 3.01, 0.01);
}

// Skipping the runs too quiet to pass the peak so far must not change it: on
// signals where a later run comes close to, or just passes, an earlier peak.
std::vector<float> burstAfterQuiet() {
    std::vector<float> out = noise(0.01, 48000);
    const std::vector<float> crest = sineWave(0.6, 12000, std::numbers::pi / 4, 200);
    std::copy(crest.begin(), crest.end(), out.begin() + 40000);
    return out;
}

std::vector<float> tailAfterPeak() {
    return concat(sineWave(0.9, 12000, std::numbers::pi / 4, 300), noise(0.05, 48000));
}

// One sample sets the peak; much later the samples that drive the phase
// with the largest gain to its bound, a hair above that peak.
std::vector<float> worstCase() {
    std::size_t phase = 0;
    float gain = 0.0f;
    for (std::size_t p = 0; p < TruePeak::kPhases; ++p) {
        float sum = 0.0f;
        for (float c : TruePeak::kCoefficients[p]) sum += std::fabs(c);
        if (sum > gain) gain = sum, phase = p;
    }
    std::vector<float> out(30000, 0.0f);
    out[100] = 0.9f;
    const float level = 0.9f / gain * 1.0000001f;
    for (std::size_t j = 0; j < TruePeak::kTaps; ++j) {
        out[20000 - j] = TruePeak::kCoefficients[phase][j] < 0.0f ? -level : level;
    }
    return out;
}

// Besides kSignalCases.
const SignalCase kSkippingCases[] = {
    {"LoudBurstAfterQuiet", burstAfterQuiet},
    {"QuietTailAfterPeak", tailAfterPeak},
    {"WorstCaseOvershootLater", worstCase},
    {"PeakInTheLastSamples", [] { return concat(noise(0.1, 9000), sineWave(0.7, 12000, 0.5, 5)); }},
};

class TruePeakSkipping : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TruePeakSkipping, GivesThePeakOfEveryOutput) {
    const std::vector<float> samples = GetParam().samples();
    TruePeak skipping;
    TruePeak everyOutput(false);
    for (std::size_t at = 0, block = 1; at < samples.size(); at += block, block = block * 5 % 4099 + 1) {
        const std::size_t n = std::min(block, samples.size() - at);
        skipping.add(samples.data() + at, n);
        everyOutput.add(samples.data() + at, n);
    }
    EXPECT_EQ(skipping.peak(), everyOutput.peak());
}

// However a channel is cut into blocks, its true peak is that of one block
// with every output.
TEST_P(TruePeakSkipping, TheSameInAnyBlocks) {
    const std::vector<float> samples = GetParam().samples();
    TruePeak whole(false);
    whole.add(samples.data(), samples.size());
    TruePeak blocks(false);
    for (std::size_t at = 0, block = 1; at < samples.size(); at += block, block = block * 7 % 97 + 1) {
        blocks.add(samples.data() + at, std::min(block, samples.size() - at));
    }
    EXPECT_EQ(blocks.peak(), whole.peak());
}

// Full-scale samples on both sides of the block edges and of the runs the
// oversampling skips or takes, in the samples a block keeps for the next and
// in the last ones: each counts once, however the channel is cut.
TEST(TruePeak, CountsEachFullScaleSampleOnceInAnyBlocks) {
    std::vector<float> samples = noise(0.1, 5000);
    std::size_t expected = 0;
    for (std::size_t i : {0u, 1u, 10u, 11u, 12u, 63u, 64u, 65u, 75u, 76u, 1000u, 4096u, 4989u, 4999u}) {
        samples[i] = i % 2 ? -1.0f : 1.5f;
        ++expected;
    }
    samples[2000] = std::nanf("");  // silence, like the reader makes of it
    samples[3000] = 0.9999999f;     // just below full scale
    for (const std::size_t first : {1u, 5u, 11u, 12u, 64u, 100u, 5000u}) {
        SCOPED_TRACE(first);
        TruePeak meter;
        for (std::size_t at = 0, block = first; at < samples.size(); at += block, block = block * 7 % 97 + 1)
            meter.add(samples.data() + at, std::min(block, samples.size() - at));
        EXPECT_EQ(meter.clipped(), expected);
        EXPECT_EQ(meter.samplePeak(), 1.5);
        EXPECT_GE(meter.peak(), 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, TruePeakSkipping, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Skipping, TruePeakSkipping, ::testing::ValuesIn(kSkippingCases),
                         [](const ::testing::TestParamInfo<SignalCase>& row) { return row.param.name; });

}  // namespace
}  // namespace wexlo
