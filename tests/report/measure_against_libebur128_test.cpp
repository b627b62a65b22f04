// The report's loudness and true peaks, as measureUpmix reads them from the
// files, against libebur128 fed the same samples.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loudness_meter.h"
#include "report/upmix_report.h"
#include "signals.h"

namespace wexlo::testing {
namespace {

using Set = std::array<std::vector<int>, 6>;

// The signals are made when a test runs, not when it is registered.
struct SetCase {
    const char* name;
    std::uint32_t rate;
    // A plain function pointer: the lambdas in the table convert to it only as long as they
    // capture nothing.
    Set (*set)();
    bool withSource;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in place of the struct's
// bytes.
void PrintTo(const SetCase& row, std::ostream* out) { *out << row.name; }

std::vector<int> concat(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const SetCase kCases[] = {
    {"NoiseAtSixLevels", kRate,
     [] {
         // noise takes its length in samples, sine and silence in seconds: each channel here lasts
         // four seconds.
         return Set{noise(0.1, 4 * kRate, 1), noise(0.05, 4 * kRate, 2), noise(0.2, 4 * kRate, 3),
                    noise(0.3, 4 * kRate, 4), noise(0.02, 4 * kRate, 5), noise(0.08, 4 * kRate, 6)};
     },
     true},
    // Peaks between samples (a quarter of the rate, 45 degrees off), a surround tone.
    {"TonesAndIntersamplePeaks", kRate,
     [] {
         // The third channel's samples reach only 0.707 * 0.7 = 0.495, its true peak 0.7. The
         // silent second channel takes the branch for a peak of zero.
         return Set{sine(0.3, 997, 4), silence(4),         sine(0.7, 12000, 4, std::numbers::pi / 4),
                    sine(0.5, 50, 4),  sine(0.1, 3000, 4), sine(0.9, 15000, 4, 0.3)};
     },
     true},
    // Loud, then quiet: the relative gate drops the quiet stretch.
    {"RelativeGate", kRate,
     [] {
         // The second half is 40 dB down, around -54 LUFS. That is still above the absolute gate
         // at -70 LUFS, so the relative gate alone can drop it.
         return Set{concat(sine(0.3, 500, 3), sine(0.003, 500, 3)),
                    concat(noise(0.1, 3 * kRate, 7), silence(3)),
                    silence(6),
                    silence(6),
                    silence(6),
                    silence(6)};
     },
     false},
    // Shorter files count as silence after their end.
    {"DifferentLengths", kRate,
     [] {
         return Set{noise(0.1, 5 * kRate, 8),   noise(0.1, 2 * kRate, 9),
                    sine(0.2, 440, 3.3),        silence(1),
                    noise(0.05, 5 * kRate, 10), silence(0)};
     },
     true},
    {"At44100", 44100,
     [] {
         Set set;
         // Levels climb from 0.05 to 0.3. The set lasts three seconds and the source four, so here
         // the set is the one padded.
         for (std::size_t c = 0; c < 6; ++c)
             set[c] = noise(0.05 * static_cast<double>(c + 1), 3 * 44100, static_cast<unsigned>(20 + c));
         return set;
     },
     true},
};

// In the order of the set's channels: index 3, the LFE, is Unused and adds nothing to the
// loudness.
constexpr SpeakerRole kRoles[] = {SpeakerRole::Left,   SpeakerRole::Right,        SpeakerRole::Center,
                                  SpeakerRole::Unused, SpeakerRole::LeftSurround, SpeakerRole::RightSurround};

// libebur128 over `channels`, each padded with silence to `frames`.
void reference(LoudnessMeter& meter, const std::vector<std::vector<int>>& channels,
               const std::vector<SpeakerRole>& roles, std::uint32_t rate, std::size_t frames) {
    // Starts as all zeros, so a channel that ends early is already padded; frames must be no less
    // than the longest channel. Sample i of channel c goes to i * channels + c.
    std::vector<float> interleaved(frames * channels.size(), 0.0f);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < channels[c].size(); ++i) {
            interleaved[i * channels.size() + c] = static_cast<float>(channels[c][i]) / 32768.0f;
        }
    }
    std::string error;
    EXPECT_TRUE(meter.start(roles, rate, error, true)) << error;
    meter.add(interleaved.data(), frames);
}

class MeasureAgainstLibebur128 : public ::testing::TestWithParam<SetCase> {};

TEST_P(MeasureAgainstLibebur128, LoudnessWithinAHundredthOfAUnitAndTruePeaksWithinATenthOfADecibel) {
    const SetCase& row = GetParam();
    const Set set = row.set();
    TempDir dir;
    UpmixFiles files = writeSet(dir, set, row.rate);
    const std::vector<int> left = noise(0.2, 4 * row.rate, 31), right = noise(0.1, 4 * row.rate, 32);
    if (row.withSource) {
        files.sourceStereo = dir.file("source.wav");
        writePcm(files.sourceStereo, 2, row.rate, 16, interleave(left, right));
    }
    std::string error;
    const auto report = measureUpmix(files, error);
    ASSERT_TRUE(report) << error;

    // The report counts every file silent to the end of the longest, the source's too.
    std::size_t frames = row.withSource ? left.size() : 0;
    for (const auto& channel : set) frames = std::max(frames, channel.size());
    LoudnessMeter setMeter;
    // The set goes in as the same integers that were written to the files, so both sides measure
    // equal samples.
    reference(setMeter, {set.begin(), set.end()}, {std::begin(kRoles), std::end(kRoles)}, row.rate, frames);
    EXPECT_NEAR(report->loudnessLufs, setMeter.integratedLufs(), 0.01);
    for (std::size_t c = 0; c < 6; ++c) {
        const double peak = setMeter.truePeak(c);
        // The logarithm of a zero peak is -infinity, and the difference of two infinities is NaN,
        // which no tolerance accepts; silence is therefore checked apart.
        if (peak == 0.0) {
            EXPECT_TRUE(std::isinf(report->channels[c].truePeakDbtp)) << kUpmixChannelNames[c];
        } else {
            EXPECT_NEAR(report->channels[c].truePeakDbtp, 20.0 * std::log10(peak), 0.1) << kUpmixChannelNames[c];
        }
    }
    if (row.withSource) {
        LoudnessMeter sourceMeter;
        // The source is padded to the common length too: gating blocks that straddle its end hold
        // part signal, part silence, and can still pass the gates and move the figure.
        reference(sourceMeter, {left, right}, {SpeakerRole::Left, SpeakerRole::Right}, row.rate, frames);
        ASSERT_TRUE(report->sourceLoudnessLufs);
        EXPECT_NEAR(*report->sourceLoudnessLufs, sourceMeter.integratedLufs(), 0.01);
    }
}

// The row names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Sets, MeasureAgainstLibebur128, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SetCase>& row) { return row.param.name; });

}  // namespace
}  // namespace wexlo::testing
