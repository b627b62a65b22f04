// Both AC3 programs on channel files of other sample formats, SoX-made, also
// six different formats in one stream: each is decoded back channel by channel.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ac3_check.h"
#include "encoder_runs.h"
#include "process_run.h"
#include "temp_dir.h"

namespace wexlo::testing {
namespace {

// SoX output options of one channel file's format.
using Formats = std::array<std::vector<std::string>, 6>;

// These arguments go between the input and the output on SoX's command line, so they describe the
// file written, not the one read.
const std::vector<std::string> k24{"-e", "signed-integer", "-b", "24"};
const std::vector<std::string> kFloat{"-e", "floating-point", "-b", "32"};

// `formats` follows the index order of kNames, one option list per channel. `mux` picks the
// program and with it the way the files are handed over: through a channel list or one switch per
// file.
struct FormatCase {
    const char* name;
    bool mux;
    Formats formats;
};

// In the last row no two channels share a format: FL is 8-bit, FR 16-bit, FC 24-bit, LFE 32-bit
// integer, SL 32-bit float and SR 64-bit float. A reader that took one file's format for all six
// would fail there, though it could pass the uniform rows.
const FormatCase kCases[] = {
    {"SwitchesOn24Bit", false, {k24, k24, k24, k24, k24, k24}},
    {"MuxOn24Bit", true, {k24, k24, k24, k24, k24, k24}},
    {"SwitchesOnFloat", false, {kFloat, kFloat, kFloat, kFloat, kFloat, kFloat}},
    {"MuxOnFloat", true, {kFloat, kFloat, kFloat, kFloat, kFloat, kFloat}},
    {"MuxOnSixWidths",
     true,
     {std::vector<std::string>{"-e", "unsigned-integer", "-b", "8"}, std::vector<std::string>{"-b", "16"}, k24,
      std::vector<std::string>{"-e", "signed-integer", "-b", "32"}, kFloat,
      std::vector<std::string>{"-e", "floating-point", "-b", "64"}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class EncodeFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EncodeFormats, EachToneComesBackInItsChannel) {
    const FormatCase& param = GetParam();
    TempDir dir;
    ToneFile tone;
    const auto tones = WriteChannelTones(dir, tone);
    std::array<std::string, 6> files;
    for (std::size_t c = 0; c < 6; ++c) {
        files[c] = dir.file(std::string(kNames[c]) + " converted.wav");
        // SoX applies format options to the file name that follows them, so the order must stay
        // input, options, output.
        std::vector<std::string> sox{WEXLO_SOX, tones[c]};
        sox.insert(sox.end(), param.formats[c].begin(), param.formats[c].end());
        sox.push_back(files[c]);
        const ProcessResult made = RunProcess(sox, dir.path());
        // A fatal assertion, because the encoders need all six converted files.
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    const std::string output = dir.file("formats.ac3");
    std::vector<std::string> command;
    if (param.mux) {
        const std::string list = dir.file("formats.mux");
        WriteChannelList(list, files);
        command = MuxCommand(list, output);
    } else {
        command = SwitchCommand(files, output);
    }
    const ProcessResult run = RunProcess(command, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const StreamFacts facts = ProbeStream(output, dir.path());
    EXPECT_EQ(facts.channels, 6);
    EXPECT_EQ(facts.sampleRate, 48000);
    // The tolerance is one AC3 frame, 1536 samples or 32 ms at 48000 Hz, since the stream holds
    // whole frames.
    EXPECT_NEAR(facts.duration, tone.seconds, 1536.0 / 48000);
    const auto decoded = DecodeChannels(output, dir.path());
    // The window runs from 0.25 s to 0.75 s of the one-second tone, away from both ends. In its
    // half second each tone completes whole periods, 30 at 60 Hz and 150 at 300 Hz, so the tones
    // do not leak into each other's measurement.
    const std::size_t begin = 12000;
    const std::size_t count = 24000;
    for (std::size_t c = 0; c < 6; ++c) {
        const double own = ToneAmplitude(decoded[c], begin, count, kToneHz[c], 48000);
        // The tones are written at amplitude 0.5, so the two bounds allow a level error of a tenth
        // either way.
        EXPECT_GT(own, 0.45) << kNames[c] << " lost its tone";
        EXPECT_LT(own, 0.55) << kNames[c];
        for (std::size_t other = 0; other < 6; ++other) {
            if (other == c) continue;
            // The limit scales with the measured tone: at 0.5 another channel's tone must stay
            // below 0.015, about 30 dB down. This is what catches swapped or mixed channels.
            EXPECT_LT(ToneAmplitude(decoded[c], begin, count, kToneHz[other], 48000), own * 0.03)
                << kNames[c] << " carries the tone of " << kNames[other];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodeFormats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& row) { return row.param.name; });

}  // namespace
}  // namespace wexlo::testing
