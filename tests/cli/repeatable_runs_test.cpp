// The same input gives the same six files, byte for byte, LFE included:
// run twice, or in batches of one or two runs at a time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

const char* const kTags[] = {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"};

testing::RunnerResult run(const testing::TempDir& dir, const std::string& arguments) {
    return testing::runProgramIn(dir, WEXLO_RUN_PATH, "--no-config --sox sox " + arguments);
}

// A stereo input: two tones with noise over them, or digital silence.
void makeInput(const testing::TempDir& dir, const std::string& name, const std::string& synth) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    // -R fixes the seed of the noise and -D turns dithering off, so the silent input holds nothing
    // but zeros.
    const std::string command =
        "sox -R -D -n -r 44100 -b 16 -c 2 '" + dir.file(name) + "' synth 0.5 " + synth + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

void expectSameChannels(const testing::TempDir& dir, const std::string& a, const std::string& b) {
    for (const char* tag : kTags) {
        const std::string first = contentsOf(dir.file(a + tag + ".wav"));
        // Without this check two missing or empty files would pass as the same.
        EXPECT_FALSE(first.empty()) << a << tag;
        EXPECT_TRUE(first == contentsOf(dir.file(b + tag + ".wav"))) << a << tag << " and " << b << tag;
    }
}

TEST(RepeatableRuns, TheSameInputGivesTheSameBytesInEveryWayItIsRun) {
    testing::TempDir dir;
    makeInput(dir, "in/tone.wav", "sine 60 whitenoise vol 0.3");
    makeInput(dir, "in/other.wav", "sine 90 sine 3000");

    // The output base name is the same in both folders, so only the folder differs between the two
    // runs.
    for (const char* folder : {"one", "two"}) {
        fs::create_directory(dir.file(folder));
        const auto result = run(dir, std::string("-q --stereo in/tone.wav -o ") + folder + "/tone.wav");
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
    expectSameChannels(dir, "one/tone", "two/tone");

    for (const char* jobs : {"1", "2"}) {
        // The folder is named after the number of jobs, j1 and j2, so neither batch finds the
        // other's finished files and skips its inputs.
        const auto result = run(dir, std::string("-j ") + jobs + " -o j" + jobs + " in");
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
    expectSameChannels(dir, "j1/tone", "j2/tone");
    expectSameChannels(dir, "j1/other", "j2/other");
    // Ties the single runs to the batches; as j1/tone already equals j2/tone and one/tone equals
    // two/tone, this one comparison covers all four ways.
    expectSameChannels(dir, "one/tone", "j2/tone");
}

TEST(RepeatableRuns, SilenceGivesASilentLfe) {
    testing::TempDir dir;
    makeInput(dir, "silence.wav", "sine 0 vol 0");
    fs::create_directory(dir.file("out"));
    const auto result = run(dir, "-q --stereo silence.wav -o out/silence.wav");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    WaveFile lfe;
    ASSERT_TRUE(lfe.OpenInput(dir.file("out/silence_LFE.wav")));
    // The buffer is filled with ones, so a byte that ReadBytes did not fill in would show up as
    // not silent in the last check.
    std::string samples(lfe.dataLength(), '\1');
    ASSERT_FALSE(samples.empty());
    ASSERT_TRUE(lfe.ReadBytes(samples.data(), samples.size()));
    // Finding no byte other than zero means that every sample is exactly zero; dither left in the
    // LFE would show here.
    EXPECT_EQ(samples.find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace wexlo
