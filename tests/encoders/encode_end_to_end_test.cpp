// Both AC3 programs end to end: six tones in, an AC3 file out that FFmpeg's own tools
// read as 5.1 and decode with every tone in its own channel.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>
#include <string>

#include "ac3_check.h"
#include "base/replace_file.h"
#include "encoder_runs.h"
#include "process_run.h"
#include "temp_dir.h"

namespace wexlo::testing {
namespace {

enum class Form { Switches, Mux };

struct EncodeCase {
    const char* name;
    Form form;
    unsigned sampleRate;
    unsigned bits;
    const char* kbps;               // the -b value of the grouped form
    std::vector<std::string> more;  // options after the fixed ones
    long expectedBitRate;
    int expectedDialNorm;
};

// Together the rows cover the three AC3 sample rates and both sample sizes, 8 and 16 bits. The
// 44.1 kHz rows matter for the frame walk too, as frame lengths there are not a whole number of
// words.
const EncodeCase kCases[] = {
    {"SwitchesAt48kHz16Bit", Form::Switches, 48000, 16, nullptr, {}, 448000, -31},
    {"SwitchesAt32kHz8Bit", Form::Switches, 32000, 8, nullptr, {}, 448000, -31},
    {"SwitchesAt640DialNorm27", Form::Switches, 48000, 16, nullptr, {"/b640", "/dn-27"}, 640000, -27},
    {"SwitchesAt44kHzAt192DialNorm1", Form::Switches, 44100, 16, nullptr, {"/dn-1", "/b192"}, 192000, -1},
    {"MuxAt48kHz16Bit", Form::Mux, 48000, 16, "448", {}, 448000, -31},
    {"MuxAt44kHzAt384", Form::Mux, 44100, 16, "384", {}, 384000, -31},
    {"MuxAt640DialNorm20", Form::Mux, 48000, 16, "640", {"-dialnorm", "-20"}, 640000, -20},
};

void PrintTo(const EncodeCase& row, std::ostream* out) { *out << row.name; }

class EncodeEndToEnd : public ::testing::TestWithParam<EncodeCase> {};

// Within half a second in the middle of the file, each channel carries its own tone
// and hardly anything of the other five: a swapped channel fails here.
void ExpectEachToneInItsChannel(const std::array<std::vector<float>, 6>& decoded, unsigned rate, double fromSecond,
                                double toSecond, const std::array<bool, 6>& sounding) {
    // For 0.25 to 0.75 seconds at 48 kHz this starts at sample 12000 and takes 24000. A channel
    // decoded too short is reported by ToneAmplitude.
    const auto begin = static_cast<std::size_t>(fromSecond * rate);
    const auto count = static_cast<std::size_t>((toSecond - fromSecond) * rate);
    for (std::size_t c = 0; c < 6; ++c) {
        const double own = ToneAmplitude(decoded[c], begin, count, kToneHz[c], rate);
        if (!sounding[c]) {
            EXPECT_LT(own, 0.005) << kNames[c] << " should be silent after its file ended";
            // The comparison with the other tones is relative to the channel's own, so it has no
            // meaning for a silent channel.
            continue;
        }
        // The bounds lie 10 percent either side of an amplitude of 0.5, which leaves room for
        // lossy coding but not for a changed level.
        EXPECT_GT(own, 0.45) << kNames[c] << " lost its tone";
        EXPECT_LT(own, 0.55) << kNames[c];
        for (std::size_t other = 0; other < 6; ++other) {
            if (other == c) continue;
            // With its own tone at 0.5, another channel's tone must stay below 0.015.
            EXPECT_LT(ToneAmplitude(decoded[c], begin, count, kToneHz[other], rate), own * 0.03)
                << kNames[c] << " carries the tone of " << kNames[other];
        }
    }
}

TEST_P(EncodeEndToEnd, WritesFiveOneAc3WithEachToneInItsChannel) {
    const EncodeCase& param = GetParam();
    TempDir dir;
    ToneFile tone;
    tone.sampleRate = param.sampleRate;
    tone.bits = param.bits;
    tone.seconds = 1.0;
    const auto files = WriteChannelTones(dir, tone);
    const std::string output = dir.file("movie out.ac3");

    std::vector<std::string> command;
    if (param.form == Form::Switches) {
        command = SwitchCommand(files, output, param.more);
    } else {
        const std::string list = dir.file("movie out.mux");
        WriteChannelList(list, files);
        command = MuxCommand(list, output, param.kbps, param.more);
    }
    const ProcessResult run = RunProcess(command, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // a short file shows no progress
    // ASSERT, because every later check reads this file.
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(stagingPathFor(output)));

    const StreamFacts facts = ProbeStream(output, dir.path());
    EXPECT_EQ(facts.codec, "ac3");
    EXPECT_EQ(facts.channels, 6);
    EXPECT_EQ(facts.layout, "5.1(side)");
    EXPECT_EQ(facts.sampleRate, static_cast<long>(param.sampleRate));
    EXPECT_EQ(facts.bitRate, param.expectedBitRate);
    // The stream is made of whole frames, so its length may be off by up to one frame: 0.032
    // seconds at 48 kHz.
    EXPECT_NEAR(facts.duration, tone.seconds, 1536.0 / param.sampleRate);
    // Every frame carries the dialogue normalisation.
    const std::vector<int> dialNorms = FrameDialNorms(output);
    // One second at 48 kHz is 31.25 frames, so at least 31 are required. Without this check an
    // empty list would pass the next comparison.
    EXPECT_GE(static_cast<double>(dialNorms.size()), std::floor(tone.seconds * param.sampleRate / 1536.0));
    EXPECT_EQ(dialNorms, std::vector<int>(dialNorms.size(), param.expectedDialNorm));

    const auto decoded = DecodeChannels(output, dir.path());
    ExpectEachToneInItsChannel(decoded, param.sampleRate, 0.25, 0.75, {true, true, true, true, true, true});
}

INSTANTIATE_TEST_SUITE_P(Forms, EncodeEndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& row) { return row.param.name; });

TEST(EncodeLengths, ShorterFilesArePaddedWithSilenceToTheLongest) {
    TempDir dir;
    ToneFile tone;
    tone.seconds = 0.5;
    auto files = WriteChannelTones(dir, tone);
    ToneFile longFront = tone;
    longFront.seconds = 1.0;
    // This file is written directly, so it needs the FL tone set by hand, or the channel check
    // would look for the wrong frequency.
    longFront.frequency = kToneHz[0];
    WriteToneWav(files[0], longFront);
    const std::string output = dir.file("padded.ac3");

    const ProcessResult run = RunProcess(SwitchCommand(files, output), dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Cutting to the shortest file would give 0.5 seconds here.
    EXPECT_NEAR(ProbeStream(output, dir.path()).duration, 1.0, 1536.0 / 48000);
    const auto decoded = DecodeChannels(output, dir.path());
    // The two windows lie on either side of 0.5 seconds, where five of the files end. Each keeps
    // 0.1 seconds away from that point, 4800 samples or just over three frames, so coding effects
    // at the edge do not reach the measurement.
    ExpectEachToneInItsChannel(decoded, 48000, 0.1, 0.4, {true, true, true, true, true, true});
    ExpectEachToneInItsChannel(decoded, 48000, 0.6, 0.9, {true, false, false, false, false, false});
}

}  // namespace
}  // namespace wexlo::testing
