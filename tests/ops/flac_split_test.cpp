// A FLAC stereo input splits into the halves the WAV file of the same samples
// gives, byte for byte; a file of another format is refused in one line that
// names it. The FLAC files are made by SoX from the WAV files, losslessly.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ops/split_stereo.h"
#include "run_fixture.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

void sox(const std::string& arguments) { ASSERT_EQ(std::system(("sox " + arguments).c_str()), 0) << arguments; }

struct FlacCase {
    const char* name;
    int bits;
    int rate;
    const char* seconds;  // several FLAC frames, and a last one cut short
};

class FlacSplit : public testing::RunFixture, public ::testing::WithParamInterface<FlacCase> {};

TEST_P(FlacSplit, GivesTheHalvesOfTheSameSamplesAsWav) {
    const FlacCase& test = GetParam();
    const std::string wav = dir.file("in.wav");
    const std::string flac = dir.file("in.flac");
    // Noise reaches every bit of the samples; -D keeps SoX from dithering on the way to FLAC.
    sox("-D -R -r " + std::to_string(test.rate) + " -c 2 -n -b " + std::to_string(test.bits) + " '" + wav + "' synth " +
        test.seconds + " whitenoise vol 0.9");
    sox("-D '" + wav + "' '" + flac + "'");

    ASSERT_TRUE(SplitStereo(context, wav, dir.file("wav_L.wav"), dir.file("wav_R.wav")));
    ASSERT_TRUE(SplitStereo(context, flac, dir.file("flac_L.wav"), dir.file("flac_R.wav")));
    EXPECT_TRUE(log.lines.empty());
    for (const char* side : {"L", "R"}) {
        const std::string fromWav = testing::contentsOf(dir.file(std::string("wav_") + side + ".wav"));
        EXPECT_GT(fromWav.size(), 1000u);
        EXPECT_TRUE(fromWav == testing::contentsOf(dir.file(std::string("flac_") + side + ".wav"))) << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FlacSplit,
                         ::testing::Values(FlacCase{"Pcm16At44100", 16, 44100, "0.3"},
                                           FlacCase{"Pcm24At96000", 24, 96000, "0.2"},
                                           FlacCase{"Pcm8At8000", 8, 8000, "0.9"}),
                         [](const auto& param) { return std::string(param.param.name); });

class FlacRefusal : public testing::RunFixture {};

TEST_F(FlacRefusal, ADamagedFlacFileFailsTheSplitAndLeavesNoHalves) {
    const std::string wav = dir.file("in.wav");
    const std::string flac = dir.file("in.flac");
    sox("-R -r 44100 -c 2 -n -b 16 '" + wav + "' synth 1 whitenoise");
    sox("'" + wav + "' '" + flac + "'");
    const std::string whole = testing::contentsOf(flac);
    // Cut short (the header still promises every sample), and garbled in the middle.
    const std::string damaged[] = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.size() / 2) + std::string(64, '\x5A') + whole.substr(whole.size() / 2 + 64)};
    for (const std::string& bytes : damaged) {
        log.lines.clear();
        { std::ofstream(flac, std::ios::binary | std::ios::trunc) << bytes; }
        EXPECT_FALSE(SplitStereo(context, flac, dir.file("l.wav"), dir.file("r.wav")));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("Cannot read " + flac + ": ", 0), 0u) << log.lines[0];
        EXPECT_FALSE(fs::exists(dir.file("l.wav")));
        EXPECT_FALSE(fs::exists(dir.file("r.wav")));
    }
}

TEST_F(FlacRefusal, AnotherFormatIsNamedInOneLine) {
    using namespace std::string_literals;
    const std::pair<std::string, const char*> cases[] = {
        {"OggS\0\2 and the rest of a stream"s, "an Ogg file; WAV and FLAC files are read"},
        {"ID3\4\0\0\0\0\0\x10 tagged mp3"s, "an MP3 file; WAV and FLAC files are read"},
        {"FORM\0\0\0\x10"
         "AIFFCOMM"s,
         "an AIFF file; WAV and FLAC files are read"},
        {"some notes, not audio"s, "neither a WAV nor a FLAC file; WAV and FLAC files are read"},
    };
    for (const auto& [bytes, says] : cases) {
        log.lines.clear();
        const std::string input = dir.file("input.x");
        { std::ofstream(input, std::ios::binary) << bytes; }
        EXPECT_FALSE(SplitStereo(context, input, dir.file("l.wav"), dir.file("r.wav")));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Cannot read " + input + ": " + says);
        EXPECT_FALSE(fs::exists(dir.file("l.wav")));
    }
}

}  // namespace
}  // namespace wexlo
