#include "batch/batch_plan.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::writeText;

void stereo(const std::string& path, int frames = 8000) {
    fs::create_directories(fs::path(path).parent_path());
    testing::writePcm(path, 2, 8000, 16, std::vector<int>(static_cast<std::size_t>(frames) * 2, 100));
}

TEST(BatchInputs, FoldersStandForTheirWavFilesSortedWithoutHiddenOrOutputFolder) {
    testing::TempDir dir;
    const std::string in = dir.file("in");
    stereo(in + "/b.wav");
    stereo(in + "/a.WAV");
    stereo(in + "/.~staged.wav");
    writeText(in + "/notes.txt", "x");
    stereo(in + "/sub/c.wav");
    stereo(in + "/out/a_FL.wav");  // the output folder inside the input folder
    stereo(dir.file("single.wav"));

    std::string error;
    const auto flat = expandInputs({in, dir.file("single.wav")}, false, in + "/out", error);
    ASSERT_TRUE(flat) << error;
    EXPECT_EQ(*flat, (std::vector<std::string>{in + "/a.WAV", in + "/b.wav", dir.file("single.wav")}));

    const auto deep = expandInputs({in}, true, in + "/out", error);
    ASSERT_TRUE(deep) << error;
    EXPECT_EQ(*deep, (std::vector<std::string>{in + "/a.WAV", in + "/b.wav", in + "/sub/c.wav"}));
}

TEST(BatchInputs, MissingAndSpecialArgumentsAreRefusedByName) {
    testing::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0644), 0);
    std::string error;
    EXPECT_FALSE(expandInputs({dir.file("missing.wav")}, false, "", error));
    EXPECT_EQ(error, dir.file("missing.wav") + " was not found");
    EXPECT_FALSE(expandInputs({dir.file("pipe.wav")}, false, "", error));
    EXPECT_EQ(error, dir.file("pipe.wav") + " is neither a file nor a folder");
}

TEST(BatchPlan, NamesOutputsAfterTheInputAndCountsAFileNamedTwiceOnce) {
    testing::TempDir dir;
    stereo(dir.file("in/concert.live.wav"), 16000);
    std::string error;
    const auto plan = planBatch({dir.file("in/concert.live.wav"), dir.file("in/../in/concert.live.wav")},
                                dir.file("out") + "//", error);
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->items.size(), 1u);
    const BatchItem& item = plan->items.front();
    EXPECT_EQ(item.name, "concert.live");
    EXPECT_DOUBLE_EQ(item.seconds, 2.0);
    EXPECT_FALSE(item.finished);
    EXPECT_EQ(batchChannelPath(*plan, item, "_LFE"), dir.file("out/concert.live_LFE.wav"));
    EXPECT_EQ(batchLogPath(*plan, item), dir.file("out/concert.live.log"));
}

TEST(BatchPlan, RefusesTwoInputsOfOneNameAndARunThatWouldOverwriteAnInput) {
    testing::TempDir dir;
    stereo(dir.file("a/take.wav"));
    stereo(dir.file("b/take.wav"));
    std::string error;
    EXPECT_FALSE(planBatch({dir.file("a/take.wav"), dir.file("b/take.wav")}, dir.file("out"), error));
    EXPECT_EQ(error, dir.file("a/take.wav") + " and " + dir.file("b/take.wav") + " would both write " +
                         dir.file("out") + "/take_*.wav; rename one of them");

    // Outputs beside the inputs: take's FL file would be the input take_FL.wav.
    stereo(dir.file("a/take_FL.wav"));
    EXPECT_FALSE(planBatch({dir.file("a/take.wav"), dir.file("a/take_FL.wav")}, dir.file("a"), error));
    EXPECT_EQ(error, "the run of " + dir.file("a/take.wav") + " would overwrite the input " + dir.file("a/take_FL.wav"));
    // Beside the inputs is fine when nothing collides.
    EXPECT_TRUE(planBatch({dir.file("a/take.wav")}, dir.file("a"), error)) << error;
}

// A finished item needs all six channel files newer than the input and a log
// whose last line the batch wrote on success.
TEST(BatchPlan, FinishedOnlyWithSixNewerChannelFilesAndTheSuccessLine) {
    struct Case {
        const char* name;
        const char* logEnd;
        const char* missingChannel;
        const char* olderChannel;
        bool finished;
    };
    const Case cases[] = {
        {"everything in place", "Result: succeeded\n", nullptr, nullptr, true},
        {"log cut short", "Finished\n", nullptr, nullptr, false},
        {"failed run", "Result: failed (exit status 1)\n", nullptr, nullptr, false},
        {"channel missing", "Result: succeeded\n", "_SR", nullptr, false},
        {"channel older than the input", "Result: succeeded\n", nullptr, "_FC", false},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        stereo(dir.file("take.wav"));
        fs::create_directory(dir.file("out"));
        const auto inputTime = fs::last_write_time(dir.file("take.wav"));
        for (const char* tag : {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}) {
            if (c.missingChannel && std::string(tag) == c.missingChannel) continue;
            const std::string path = dir.file(std::string("out/take") + tag + ".wav");
            writeText(path, "x");
            const bool older = c.olderChannel && std::string(tag) == c.olderChannel;
            fs::last_write_time(path, inputTime + (older ? -std::chrono::seconds(5) : std::chrono::seconds(5)));
        }
        writeText(dir.file("out/take.log"), std::string("Starting\n") + c.logEnd);
        std::string error;
        const auto plan = planBatch({dir.file("take.wav")}, dir.file("out"), error);
        ASSERT_TRUE(plan) << error;
        EXPECT_EQ(plan->items.front().finished, c.finished) << c.name;
    }
}

}  // namespace
}  // namespace wexlo
