/*
 * Checks the wave operators by writing small PCM files, running an operator and comparing the
 * output's integer samples exactly. Samples pass through single-precision values around ±1.0 and
 * are cut, not rounded, back to integers, so many expected values are one smaller in size than
 * plain arithmetic gives, such as 999 for 1000. MixWaves, DiffWaves, EchoWave and ReverbWave halve
 * their result, which leaves room for the sum. The log is checked too: the operation line comes
 * first, and a failure adds its reason after it.
 */
#include <filesystem>
#include <vector>

#include "ops/operators.h"
#include "run_fixture.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

using testing::readPcm;
using testing::roundTrip16;
using testing::writePcm;

class Operators : public testing::RunFixture {
protected:
    std::string mono(const std::string& name, const std::vector<int>& samples, std::uint32_t rate = 44100,
                     std::uint16_t bits = 16) {
        const std::string path = dir.file(name);
        writePcm(path, 1, rate, bits, samples);
        return path;
    }
    std::vector<int> samplesOf(const std::string& name) { return readPcm(dir.file(name)).samples; }
};

TEST_F(Operators, MixAndDifferenceAtTheLimits) {
    const auto a = mono("a.wav", {1000, 32767, 32767, -32768});
    const auto b = mono("b.wav", {1000, 32767, -32768, -32768});
    ASSERT_TRUE(MixWaves(context, a, b, dir.file("mix.wav")));
    ASSERT_TRUE(DiffWaves(context, a, b, dir.file("diff.wav")));
    // Both results are halved. 32767 and -32768 mix to -0.5, cut to 0, while their difference of
    // 65535 halves to 32767.5 and is limited to 32767. Two samples of -32768 give -32767, since
    // 16-bit values are scaled by 32767 and limited to -1.0.
    EXPECT_EQ(samplesOf("mix.wav"), (std::vector<int>{999, 32767, 0, -32767}));
    EXPECT_EQ(samplesOf("diff.wav"), (std::vector<int>{0, 0, 32767, 0}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mix.wav = a.wav + b.wav", "diff.wav = a.wav - b.wav"}));
}

TEST_F(Operators, ShorterInputCountsAsSilence) {
    const auto a = mono("a.wav", std::vector<int>(100, 2000));
    const auto b = mono("b.wav", std::vector<int>(300, 3000));
    ASSERT_TRUE(MixWaves(context, a, b, dir.file("mix.wav")));
    ASSERT_TRUE(DiffWaves(context, a, b, dir.file("diff.wav")));
    const auto mix = samplesOf("mix.wav");
    const auto diff = samplesOf("diff.wav");
    ASSERT_EQ(mix.size(), 300u);
    ASSERT_EQ(diff.size(), 300u);
    // Index 99 is the last sample both files have: (2000 + 3000) / 2 = 2500, cut to 2499. From
    // index 100 the first file counts as 0 but the halving stays, giving 1500, cut to 1499.
    EXPECT_EQ(mix[99], 2499);
    EXPECT_EQ(mix[100], 1499);
    EXPECT_EQ(mix[299], 1499);
    EXPECT_EQ(diff[99], -499);
    EXPECT_EQ(diff[100], -1499);
}

TEST_F(Operators, OutputTakesTheFirstInputsFormat) {
    // 8-bit samples are unsigned, with 127 as silence. The second input is 16-bit at 44100 Hz, so
    // a format taken from it would show.
    const auto a = mono("a.wav", {127, 255, 0}, 22050, 8);
    const auto b = mono("b.wav", {0, 0, 0});
    ASSERT_TRUE(MixWaves(context, a, b, dir.file("out.wav")));
    const auto out = readPcm(dir.file("out.wav"));
    EXPECT_EQ(out.bitsPerSample, 8);
    EXPECT_EQ(out.sampleRate, 22050u);
    // Half of 0.0, of 128/127 and of -1.0 in 8 bits.
    EXPECT_EQ(out.samples, (std::vector<int>{127, 190, 63}));
}

struct VolumeCase {
    const char* name;
    float factor;
    int sample;
    int expected;
    const char* logged;
};

class Volume : public Operators, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(Volume, ScalesLimitsAndLogs) {
    const VolumeCase& c = GetParam();
    const auto in = mono("in.wav", {c.sample});
    ASSERT_TRUE(ScaleVolume(context, in, dir.file("out.wav"), c.factor));
    EXPECT_EQ(samplesOf("out.wav"), std::vector<int>{c.expected});
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string("out.wav = in.wav * ") + c.logged});
}

// 16384 * 2 is 32768, one past the limit, and -40000 would wrap to 25536 in 16 bits if it weren't
// limited first. 10000 * 0.7 keeps 7000 while 1000 * 0.7 drops to 699, as single-precision
// rounding falls on different sides of the whole number. The factors 1.005 and 2.675 are stored
// slightly low, near 1.004999995 and 2.67499995, so two decimals give 1.00 and 2.67.
INSTANTIATE_TEST_SUITE_P(Factors, Volume,
                         ::testing::Values(VolumeCase{"Half", 0.5f, 1000, 499, "0.50"},
                                           VolumeCase{"PointSeven", 0.7f, 10000, 7000, "0.70"},
                                           VolumeCase{"PointSevenSmall", 0.7f, 1000, 699, "0.70"},
                                           VolumeCase{"LimitedAbove", 2.0f, 20000, 32767, "2.00"},
                                           VolumeCase{"LimitedAtHalfScale", 2.0f, 16384, 32767, "2.00"},
                                           VolumeCase{"LimitedBelowNotWrapped", 2.0f, -20000, -32767, "2.00"},
                                           VolumeCase{"UnitFactorRoundTrip", 1.0f, -32768, -32767, "1.00"},
                                           VolumeCase{"LoggedFromSinglePrecision", 1.005f, 0, 0, "1.00"},
                                           VolumeCase{"LoggedRoundsTheBinaryValue", 2.675f, 0, 0, "2.67"},
                                           VolumeCase{"Silence", 0.0f, 12345, 0, "0.00"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Operators, DelayShiftsTheSignalAndKeepsTheLength) {
    std::vector<int> input(1000);
    // Neighbouring samples differ by 10, so a shift wrong by one sample can't pass, and the first
    // value, 5, is distinct from silence.
    for (int i = 0; i < 1000; ++i) input[static_cast<std::size_t>(i)] = i * 10 + 5;
    const auto in = mono("in.wav", input);
    ASSERT_TRUE(DelayWave(context, in, dir.file("out.wav"), 10.0f));  // 441.0 samples at 44100 Hz
    const auto out = samplesOf("out.wav");
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < 441; ++i) ASSERT_EQ(out[i], 0) << i;
    // The length is kept, so the last 441 input samples fall off the end.
    for (std::size_t i = 441; i < out.size(); ++i) ASSERT_EQ(out[i], roundTrip16(input[i - 441])) << i;
    EXPECT_EQ(log.lines, std::vector<std::string>{"out.wav = Delay(in.wav,10.00)"});
}

TEST_F(Operators, DelayOfAFractionalSampleCountRoundsUp) {
    const auto in = mono("in.wav", std::vector<int>(40, 3000), 22050);
    ASSERT_TRUE(DelayWave(context, in, dir.file("out.wav"), 0.5f));  // 11.025 samples
    const auto out = samplesOf("out.wav");
    // Rounded down, the delay would put the first signal sample at index 11; that one must be
    // silent and the signal start at 12.
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[12], roundTrip16(3000));
}

TEST_F(Operators, DelayLongerThanTheFileGivesSilence) {
    const auto in = mono("in.wav", std::vector<int>(50, 3000));
    // 60000 ms is 2646000 samples, far beyond the 50 in the file, so no input sample reaches the
    // output.
    ASSERT_TRUE(DelayWave(context, in, dir.file("out.wav"), 60000.0f));
    EXPECT_EQ(samplesOf("out.wav"), std::vector<int>(50, 0));
}

// An odd sample keeps every expected value clear of the truncation boundary:
// half of 16383 is 8191.5, the echo 0.4 of it 6553.2, the reverb's returns
// 4095.75, 1638.3, 655.32 and 262.13.
std::vector<int> impulse(std::size_t length, std::size_t at) {
    std::vector<int> samples(length, 0);
    samples[at] = 16383;
    return samples;
}

TEST_F(Operators, EchoRepeatsOnceAtDecayOverTwo) {
    const auto in = mono("in.wav", impulse(3000, 1000));
    ASSERT_TRUE(EchoWave(context, in, dir.file("out.wav"), 10.0f, 0.8f));
    auto out = samplesOf("out.wav");
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[1000], 8191);
    EXPECT_EQ(out[1441], 6553);
    // With the dry sample and its one repeat blanked, the rest must be silence, which rules out a
    // second repeat at 1882.
    out[1000] = out[1441] = 0;
    EXPECT_EQ(out, std::vector<int>(3000, 0));
    EXPECT_EQ(log.lines, std::vector<std::string>{"out.wav = Echo(in.wav,10.00,0.80)"});
}

TEST_F(Operators, ReverbReturnsEveryDelayFourTenthsWeaker) {
    const auto in = mono("in.wav", impulse(3000, 1000));
    ASSERT_TRUE(ReverbWave(context, in, dir.file("out.wav"), 10.0f, 0.8f));
    const auto out = samplesOf("out.wav");
    EXPECT_EQ(out[1000], 8191);
    // The first return is half the dry 8191.5; each later one is 0.8 / 2 = 0.4 of the one before,
    // 441 samples on. A fifth would fall at 3205, past the end.
    EXPECT_EQ(out[1441], 4095);
    EXPECT_EQ(out[1882], 1638);
    EXPECT_EQ(out[2323], 655);
    EXPECT_EQ(out[2764], 262);
    EXPECT_EQ(out[1001], 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"out.wav = Reverb(in.wav,10.00,0.80)"});
}

TEST_F(Operators, EchoHasNoLevelJumpAtTheFirstRepeat) {
    // A sample inside the first delay length is at half level, like every other.
    const auto in = mono("in.wav", impulse(1000, 10));
    ASSERT_TRUE(EchoWave(context, in, dir.file("out.wav"), 10.0f, 0.8f));
    const auto out = samplesOf("out.wav");
    EXPECT_EQ(out[10], 8191);
    EXPECT_EQ(out[451], 6553);
}

TEST_F(Operators, EchoOfZeroDelayActsAsOneSample) {
    const auto in = mono("in.wav", impulse(10, 3));
    ASSERT_TRUE(EchoWave(context, in, dir.file("out.wav"), 0.0f, 0.8f));
    // With no delay at all the repeat would add to its own sample, 8191.5 + 6553.2 = 14744.7 at
    // index 3; a minimum of one sample puts it at index 4.
    EXPECT_EQ(samplesOf("out.wav"), (std::vector<int>{0, 0, 0, 8191, 6553, 0, 0, 0, 0, 0}));
}

TEST_F(Operators, EchoOrReverbLongerThanTheFileLeavesTheDrySignal) {
    using Effect = bool (*)(RunContext&, const std::string&, const std::string&, float, float);
    const std::pair<const char*, Effect> effects[] = {{"echo", &EchoWave}, {"reverb", &ReverbWave}};
    for (const auto& [name, effect] : effects) {
        SCOPED_TRACE(name);
        const auto in = mono("in.wav", impulse(100, 3));
        // 1.0e9 ms at 44100 Hz is 4.41e10 samples, more than a 32-bit integer can hold, yet the
        // call must succeed and keep the length.
        ASSERT_TRUE(effect(context, in, dir.file("out.wav"), 1.0e9f, 0.8f));
        const auto out = samplesOf("out.wav");
        ASSERT_EQ(out.size(), 100u);
        EXPECT_EQ(out[3], 8191);
    }
}

TEST_F(Operators, EffectsSpanManyBlocksAndRingWraps) {
    // Longer than one block of the frame, with a ring that wraps inside blocks.
    std::vector<int> input(40000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int>((i * 7919) % 20000) - 10000;
    const auto in = mono("in.wav", input, 8000);
    ASSERT_TRUE(EchoWave(context, in, dir.file("out.wav"), 125.0f, 0.8f));  // 1000 samples
    const auto out = samplesOf("out.wav");
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const float v = static_cast<float>(input[i] / 32767.0);
        const float d = i >= 1000 ? static_cast<float>(input[i - 1000] / 32767.0) : 0.0f;
        // The exact comparison depends on precision at each step: samples narrowed to float, the
        // sum formed in double with the widened 0.8f, the result narrowed again before scaling and
        // cutting. A formula wholly in double could land on the other side of a whole number and
        // differ by one.
        const float expected = static_cast<float>(v / 2.0 + (d * static_cast<double>(0.8f)) / 2.0);
        ASSERT_EQ(out[i], static_cast<int>(static_cast<double>(expected) * 32767.0)) << i;
    }
}

TEST_F(Operators, DelaySpansManyBlocks) {
    // Longer than one block of the frame: a delay of a few samples, carried
    // from block to block, and one longer than a block.
    std::vector<int> input(40000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int>((i * 7919) % 20000) - 10000;
    const auto in = mono("in.wav", input, 8000);
    // At 8000 Hz, 0.5 ms is 4 samples and 2500 ms is 20000, half of the file, so the second output
    // begins with 20000 zeros.
    for (const auto& [milliseconds, shift] : {std::pair{0.5f, 4u}, std::pair{2500.0f, 20000u}}) {
        ASSERT_TRUE(DelayWave(context, in, dir.file("out.wav"), milliseconds));
        const auto out = samplesOf("out.wav");
        ASSERT_EQ(out.size(), input.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < shift ? 0 : roundTrip16(input[i - shift])) << shift << " " << i;
    }
}

TEST_F(Operators, MissingInputIsReportedAndLeavesNoFile) {
    EXPECT_FALSE(ScaleVolume(context, dir.file("missing.wav"), dir.file("out.wav"), 0.5f));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Cannot read " + dir.file("missing.wav") + ": No such file or directory");
    // An empty folder means that neither the output nor a partial file was left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Operators, UncreatableOutputIsReported) {
    const auto in = mono("in.wav", {1, 2, 3});
    EXPECT_FALSE(DelayWave(context, in, dir.file("no/such/folder/out.wav"), 1.0f));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Cannot write " + dir.file("no/such/folder/out.wav") + ": No such file or directory");
}

TEST_F(Operators, OutputNamedLikeItsInputReadsTheInputIntact) {
    const auto in = mono("in.wav", std::vector<int>(50000, 10001));
    ASSERT_TRUE(ScaleVolume(context, in, in, 0.5f));
    EXPECT_EQ(samplesOf("in.wav"), std::vector<int>(50000, 5000));
    // One entry means the result replaced the input and no intermediate file stayed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Operators, ProgressIsSetToTheStepEndWhenDone) {
    const auto in = mono("in.wav", {1, 2, 3});
    context.progress.stepProgressEnd = 19.44f;
    ASSERT_TRUE(ScaleVolume(context, in, dir.file("out.wav"), 0.5f));
    // The end value 19.44 is reported as the whole number 19, once for the call.
    EXPECT_EQ(log.positions, std::vector<int>{19});
    EXPECT_EQ(log.rangeCalls, 1);
}

}  // namespace
}  // namespace wexlo
