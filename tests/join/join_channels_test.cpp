/*
 * Joins six mono channel files into one 5.1 file and has FFmpeg's tools judge the result, so that
 * the project's own reader does not vouch for its writer. Successful joins are checked for layout,
 * sample format, duration and the tone found in each channel. Refused joins are checked for their
 * message and for an output that keeps its earlier content. Each test works in a TempDir of its
 * own and first writes its channel files there, in the order FL FR FC LFE SL SR that the indexes
 * below rely on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ac3_check.h"
#include "channel_set.h"
#include "join/join_channels.h"
#include "process_run.h"
#include "temp_dir.h"

namespace wexlo::testing {
namespace {

// What ffprobe says of the sample width: the codec and the bits per sample it reports.
std::string ProbeSamples(const std::string& file, const std::filesystem::path& scratch) {
    // The csv output gives the three values on one line without a section name, in the form the
    // table expects, such as "flac,s32,24". A 24-bit stream is reported with the 32-bit sample
    // format, so the last value is what tells its real width.
    const ProcessResult probe = RunProcess({WEXLO_FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries",
                                            "stream=codec_name,sample_fmt,bits_per_raw_sample", "-of", "csv=p=0", file},
                                           scratch);
    // An ASSERT cannot be used here, because GoogleTest allows fatal checks only in functions that
    // return void.
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    // Without a line break find gives npos, and substr then keeps the whole text.
    std::string line = probe.out.substr(0, probe.out.find('\n'));
    return line;
}

struct JoinCase {
    const char* name;
    const char* extension;
    // Side and Back hold the same six channels in the same order and differ in the layout the file
    // declares: "5.1(side)" against "5.1".
    JoinLayout layout;
    ChannelSamples samples;
    const char* layoutSeen;  // by ffprobe
    const char* samplesSeen;
    const char* format;  // JoinOutcome::format
    // Whether the first note must mention 24-bit. That is so for float input going to FLAC, where
    // the samples lose their float format.
    bool floatNote;
};

class JoinTable : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTable, FfprobeSeesTheLayoutAndEachToneInItsOwnChannel) {
    const JoinCase& c = GetParam();
    TempDir dir;
    // The file names derive from the base, here movie_FL.wav to movie_SR.wav, so the output
    // movie.wav or movie.flac does not collide with an input.
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 1.0, .sampleRate = 48000, .samples = c.samples});
    const std::string output = dir.file(std::string("movie") + c.extension);

    const JoinOutcome outcome = joinChannels(files, output, c.layout);
    // Fatal, since the probes below need a finished file.
    ASSERT_TRUE(outcome.written) << outcome.error;
    EXPECT_EQ(outcome.format, c.format);
    // The emptiness test has to come first, as front() on an empty list is undefined.
    const bool noted = !outcome.notes.empty() && outcome.notes.front().find("24-bit") != std::string::npos;
    EXPECT_EQ(noted, c.floatNote);

    const StreamFacts facts = ProbeStream(output, dir.path());
    EXPECT_EQ(facts.channels, 6);
    EXPECT_EQ(facts.layout, c.layoutSeen);
    EXPECT_EQ(facts.sampleRate, 48000);
    EXPECT_NEAR(facts.duration, 1.0, 0.002);
    EXPECT_EQ(ProbeSamples(output, dir.path()), c.samplesSeen);

    const auto decoded = DecodeChannels(output, dir.path());
    for (std::size_t channel = 0; channel < 6; ++channel) {
        for (std::size_t tone = 0; tone < 6; ++tone) {
            // Measures 38400 samples from sample 4800 on, which leaves 0.1 s out at either end.
            // The window lasts 0.8 s and holds a whole number of cycles of each tone, from 48 at
            // 60 Hz to 1040 at 1300 Hz, so one tone does not leak into the measurement of another.
            const double amplitude = ToneAmplitude(decoded[channel], 4800, 38400, kChannelTones[tone], 48000);
            // Its own tone must be there at half of full scale and the five others practically
            // absent. A swapped pair of channels fails both checks, a mixed one the second.
            if (tone == channel)
                EXPECT_NEAR(amplitude, 0.5, 0.01) << "channel " << channel;
            else
                EXPECT_LT(amplitude, 0.01) << "tone " << tone << " in channel " << channel;
        }
    }
    // The staging file has the output's name with ".~" in front and must be gone after success.
    EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(".~movie") + c.extension)));
}

INSTANTIATE_TEST_SUITE_P(Formats, JoinTable,
                         ::testing::Values(JoinCase{"WavSide", ".wav", JoinLayout::Side, ChannelSamples::Pcm16,
                                                    "5.1(side)", "pcm_s16le,s16,N/A", "16-bit WAV", false},
                                           JoinCase{"WavBack", ".wav", JoinLayout::Back, ChannelSamples::Pcm16, "5.1",
                                                    "pcm_s16le,s16,N/A", "16-bit WAV", false},
                                           JoinCase{"FlacSide", ".flac", JoinLayout::Side, ChannelSamples::Pcm16,
                                                    "5.1(side)", "flac,s16,16", "16-bit FLAC", false},
                                           JoinCase{"FlacBack", ".FLAC", JoinLayout::Back, ChannelSamples::Pcm16, "5.1",
                                                    "flac,s16,16", "16-bit FLAC", false},
                                           JoinCase{"Wav24", ".wav", JoinLayout::Side, ChannelSamples::Pcm24,
                                                    "5.1(side)", "pcm_s24le,s32,24", "24-bit WAV", false},
                                           JoinCase{"Flac24", ".flac", JoinLayout::Side, ChannelSamples::Pcm24,
                                                    "5.1(side)", "flac,s32,24", "24-bit FLAC", false},
                                           JoinCase{"WavFloat", ".wav", JoinLayout::Side, ChannelSamples::Float32,
                                                    "5.1(side)", "pcm_f32le,flt,N/A", "32-bit float WAV", false},
                                           JoinCase{"FloatToFlac24", ".flac", JoinLayout::Back, ChannelSamples::Float32,
                                                    "5.1", "flac,s32,24", "24-bit FLAC", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Join, WidthsAreBroughtToTheWidest) {
    TempDir dir;
    auto files = WriteChannelSet(dir.file("a"), {.seconds = 0.1});
    const auto wide = WriteChannelSet(dir.file("b"), {.seconds = 0.1, .samples = ChannelSamples::Pcm24});
    // One wider file is enough to widen the whole output; the five 16-bit files follow it.
    files[3] = wide[3];  // one 24-bit LFE among 16-bit files
    const JoinOutcome outcome = joinChannels(files, dir.file("out.wav"), JoinLayout::Side);
    ASSERT_TRUE(outcome.written) << outcome.error;
    EXPECT_EQ(outcome.format, "24-bit WAV");
}

TEST(Join, ShorterChannelFilesEndInSilenceWithANote) {
    TempDir dir;
    auto files = WriteChannelSet(dir.file("a"), {.seconds = 1.0});
    const auto shorter = WriteChannelSet(dir.file("b"), {.seconds = 0.5});
    // The LFE now ends after 24000 of 48000 frames. The output keeps the longest length, so the
    // duration below is still one second.
    files[3] = shorter[3];
    const std::string output = dir.file("out.wav");
    const JoinOutcome outcome = joinChannels(files, output, JoinLayout::Side);
    ASSERT_TRUE(outcome.written) << outcome.error;
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_NE(outcome.notes[0].find("differ in length"), std::string::npos);
    EXPECT_NEAR(ProbeStream(output, dir.path()).duration, 1.0, 0.002);
    const auto decoded = DecodeChannels(output, dir.path());
    // The first window, samples 0 to 19200, ends before the short file does and must hold the
    // tone.
    EXPECT_NEAR(ToneAmplitude(decoded[3], 0, 19200, kChannelTones[3], 48000), 0.5, 0.02);
    // The second runs from 28800 to 48000, past the end at 24000, and must be silent. The stretch
    // around the end itself is not measured.
    EXPECT_LT(ToneAmplitude(decoded[3], 28800, 19200, kChannelTones[3], 48000), 0.001);
}

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// comparing with the earlier content also notices a deleted output.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each refusal leaves an earlier file under the output name as it was, and no staging file.
struct Refusal {
    // Also steers the test body: the row named "OutputIsAnInput" gets a different output path, so
    // renaming it means changing the comparison there too.
    const char* name;
    // Turns a valid set into one the join must refuse. It is a plain function pointer, so the
    // lambdas in the table cannot capture and get what they need as arguments.
    void (*spoil)(std::array<std::string, 6>& files, const TempDir& dir);
    const char* says;
};

class JoinRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(JoinRefusals, SayWhyAndLeaveTheOutputAlone) {
    TempDir dir;
    auto files = WriteChannelSet(dir.file("movie"), {.seconds = 0.1});
    // The output is FLAC because one of the rows depends on a limit of that format.
    std::string output = dir.file("movie.flac");
    { std::ofstream(output) << "earlier"; }
    // Runs before the output path is chosen and its content read, so both see the spoiled set.
    GetParam().spoil(files, dir);
    // The FC channel file itself becomes the output, and its samples are then the content that
    // must survive.
    if (std::string(GetParam().name) == "OutputIsAnInput") output = files[2];
    const std::string before = ReadAll(output);

    // Even told to replace any file, a refused join leaves the earlier one as it was.
    const JoinOutcome outcome = joinChannels(files, output, JoinLayout::Side, {}, JoinReplace::Any);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error.find(GetParam().says), std::string::npos) << outcome.error;
    EXPECT_EQ(ReadAll(output), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // rfind with position 0 matches at the start of the name only, so 0 would mean a staging
        // file was left behind.
        EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinRefusals,
    ::testing::Values(Refusal{"MissingFile", [](auto& files, const TempDir&) { std::filesystem::remove(files[4]); },
                              "Missing SL channel file"},
                      Refusal{"MixedRates",
                              [](auto& files, const TempDir& dir) {
                                  files[1] = dir.file("slow.wav");
                                  // 4410 frames at 44100 Hz last 0.1 s like the other files, so
                                  // the rate is the one thing that differs.
                                  WriteSilence(files[1], 1, 44100, 4410);
                              },
                              "sample rate of 44100 Hz"},
                      Refusal{"StereoChannelFile",
                              [](auto& files, const TempDir& dir) {
                                  files[0] = dir.file("stereo.wav");
                                  // The rate and the length of 0.1 s match the rest; the second
                                  // channel is what is wrong.
                                  WriteSilence(files[0], 2, 48000, 4800);
                              },
                              "has 2 channels"},
                      Refusal{"NotAWavFile",
                              [](auto& files, const TempDir&) {
                                  // Truncating replaces the valid file under the same name, so the
                                  // file exists but has no wave header.
                                  std::ofstream(files[5], std::ios::trunc) << "not a wave file";
                              },
                              "Couldn't read SR channel file"},
                      Refusal{"OutputIsAnInput", [](auto&, const TempDir&) {}, "would replace its own channel file"},
                      Refusal{"RateFlacCannotHold",
                              [](auto& files, const TempDir& dir) {
                                  // The six files get the same rate, so that they agree with each
                                  // other and the refusal is about FLAC. Its stream header stores
                                  // the rate in 20 bits, at most 1048575, and 2000000 does not
                                  // fit.
                                  for (std::size_t c = 0; c < 6; ++c) {
                                      files[c] = dir.file("fast" + std::to_string(c) + ".wav");
                                      WriteSilence(files[c], 1, 2000000, 100);
                                  }
                              },
                              "FLAC cannot hold a sample rate"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Join, TheRecordingTheSetCameFromIsNeverReplaced) {
    TempDir dir;
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 0.1});
    const std::string source = dir.file("movie.wav");
    { std::ofstream(source) << "the recording"; }
    // The recording is passed as a path next to the output. It is not one of the six inputs, and
    // the refusal has its own message, different from the one for a channel file.
    const JoinOutcome outcome = joinChannels(files, source, JoinLayout::Side, {"", source});
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error.find("would replace the recording"), std::string::npos) << outcome.error;
    EXPECT_EQ(ReadAll(source), "the recording");
}

TEST(Join, OutputInAMissingFolderFailsWithoutLeavingAFile) {
    TempDir dir;
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 0.1});
    // WAV and FLAC output must both report the failure with the same opening words.
    for (const char* name : {"no/such/folder/out.wav", "no/such/folder/out.flac"}) {
        const JoinOutcome outcome = joinChannels(files, dir.file(name), JoinLayout::Side);
        EXPECT_FALSE(outcome.written);
        EXPECT_NE(outcome.error.find("Couldn't write the 5.1 file"), std::string::npos) << outcome.error;
    }
}

}  // namespace
}  // namespace wexlo::testing

namespace wexlo::testing {
namespace {

// A full disk: the output name links to /dev/full, which takes the writes
// directly and fails them.
TEST(Join, AFullDiskIsAFailure) {
    TempDir dir;
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 0.5});
    for (const char* name : {"full.wav", "full.flac"}) {
        // The link exists before the join starts, which is why the call below allows replacing
        // whatever is under the name.
        std::filesystem::create_symlink("/dev/full", dir.file(name));
        const JoinOutcome outcome = joinChannels(files, dir.file(name), JoinLayout::Side, {}, JoinReplace::Any);
        EXPECT_FALSE(outcome.written) << name;
        EXPECT_NE(outcome.error.find("Couldn't write the 5.1 file"), std::string::npos) << outcome.error;
    }
}

}  // namespace
}  // namespace wexlo::testing
