// wexlo-run takes a FLAC stereo input as it takes the WAV file of the same
// samples: the input check lets it through, the channel files are the same,
// and the report measures the source.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo::testing {
namespace {

namespace fs = std::filesystem;

TEST(RunnerFlacInput, MakesTheChannelFilesOfTheSameSamplesAsWav) {
    TempDir dir;
    ASSERT_EQ(
        std::system(("sox -R -r 48000 -c 2 -n -b 24 '" + dir.file("in.wav") + "' synth 0.4 sine 300 sine 700 && sox '" +
                     dir.file("in.wav") + "' '" + dir.file("in.flac") + "'")
                        .c_str()),
        0);
    fs::create_directory(dir.file("wav"));
    fs::create_directory(dir.file("flac"));
    // The report measures the source too: the same loudness from either file.
    std::string sourceLoudness[2];
    for (int i = 0; i < 2; ++i) {
        const std::string input = i == 0 ? "wav" : "flac";
        const RunnerResult r = runProgramIn(
            dir, WEXLO_RUN_PATH, "--no-config -q --report --sox sox --stereo in." + input + " -o " + input + "/m.wav");
        ASSERT_EQ(r.status, 0) << input << "\n" << r.out << r.err;
        const std::size_t at = r.out.find("Loudness of the source");
        ASSERT_NE(at, std::string::npos) << r.out;
        sourceLoudness[i] = r.out.substr(at, r.out.find('\n', at) - at);
    }
    EXPECT_EQ(sourceLoudness[0], sourceLoudness[1]);
    // The LFE goes through SoX, whose dither is not the same from run to run.
    for (const char* tag : {"FL", "FR", "FC", "SL", "SR"}) {
        const std::string fromWav = contentsOf(dir.file(std::string("wav/m_") + tag + ".wav"));
        EXPECT_GT(fromWav.size(), 1000u);
        EXPECT_TRUE(fromWav == contentsOf(dir.file(std::string("flac/m_") + tag + ".wav"))) << tag;
    }
    EXPECT_FALSE(fs::exists(dir.file("in_L.wav")));
}

TEST(RunnerFlacInput, AnotherFormatIsRefusedBeforeTheRun) {
    TempDir dir;
    writeText(dir.file("song.ogg"), std::string("OggS") + std::string(40, '\1'));
    const RunnerResult r = runProgramIn(dir, WEXLO_RUN_PATH, "--no-config -q --sox sox --stereo song.ogg -o m.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot read song.ogg: an Ogg file; WAV and FLAC files are read\n"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir.file("m_FL.wav")));
}

}  // namespace
}  // namespace wexlo::testing
