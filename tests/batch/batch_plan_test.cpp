/*
 * Exercises batch planning on real files in temporary folders. expandInputs turns the arguments
 * into a list of paths, and planBatch turns that list and an output folder into items, or refuses
 * it. A refusal is an empty result with its reason in the error string, so the tests check both.
 * The last test builds the state a finished run leaves on disk, disturbs one part of it, and asks
 * isBatchItemFinished whether the item still counts as made.
 */
#include "batch/batch_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "batch/batch_recipe.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::writeText;

// Writes interleaved 16-bit stereo at 8000 Hz, so the default 8000 frames last one second. Files
// with equal frame counts have equal sizes, which the older-copy case below relies on.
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
    // Without recursion sub/c.wav is left out. a.WAV is taken, so the extension is matched
    // whatever its case.
    const auto flat = expandInputs({in, dir.file("single.wav")}, false, in + "/out", error);
    ASSERT_TRUE(flat) << error;
    EXPECT_EQ(*flat, (std::vector<std::string>{in + "/a.WAV", in + "/b.wav", dir.file("single.wav")}));

    // Recursion reaches sub but must still pass over out. Only this call tests that, since the
    // flat one enters no subfolder.
    const auto deep = expandInputs({in}, true, in + "/out", error);
    ASSERT_TRUE(deep) << error;
    EXPECT_EQ(*deep, (std::vector<std::string>{in + "/a.WAV", in + "/b.wav", in + "/sub/c.wav"}));
}

TEST(BatchInputs, MissingAndSpecialArgumentsAreRefusedByName) {
    testing::TempDir dir;
    // The pipe exists and has a .wav name, so it can be refused only for its file type.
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
    // The second path spells the same location through "..", which counts as a repeat and is
    // dropped, not refused as a link would be. The doubled slash after the output folder must not
    // show up in the paths built from it.
    const auto plan = planBatch({dir.file("in/concert.live.wav"), dir.file("in/../in/concert.live.wav")},
                                dir.file("out") + "//", error);
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->items.size(), 1u);
    const BatchItem& item = plan->items.front();
    EXPECT_EQ(item.name, "concert.live");
    // 16000 frames at 8000 Hz make 2.0 seconds.
    EXPECT_DOUBLE_EQ(item.seconds, 2.0);
    EXPECT_EQ(batchChannelPath(*plan, item, "_LFE"), dir.file("out/concert.live_LFE.wav"));
    EXPECT_EQ(batchLogPath(*plan, item), dir.file("out/concert.live.log"));
}

TEST(BatchPlan, RefusesTwoInputsOfOneNameAndARunThatWouldOverwriteAnInput) {
    testing::TempDir dir;
    stereo(dir.file("a/take.wav"));
    stereo(dir.file("b/take.wav"));
    std::string error;
    // Items are named without their folder, so both inputs become "take" and would share their
    // output files.
    EXPECT_FALSE(planBatch({dir.file("a/take.wav"), dir.file("b/take.wav")}, dir.file("out"), error));
    EXPECT_EQ(error, dir.file("a/take.wav") + " and " + dir.file("b/take.wav") + " would both write " +
                         dir.file("out") + "/take_*.wav; rename one of them");

    // Outputs beside the inputs: take's FL file would be the input take_FL.wav.
    stereo(dir.file("a/take_FL.wav"));
    EXPECT_FALSE(planBatch({dir.file("a/take.wav"), dir.file("a/take_FL.wav")}, dir.file("a"), error));
    EXPECT_EQ(error,
              "the run of " + dir.file("a/take.wav") + " would overwrite the input " + dir.file("a/take_FL.wav"));
    // Beside the inputs is fine when nothing collides.
    EXPECT_TRUE(planBatch({dir.file("a/take.wav")}, dir.file("a"), error)) << error;
}

TEST(BatchPlan, TwoPathsOfOneFileAreRefusedByName) {
    testing::TempDir dir;
    stereo(dir.file("in/a.wav"));
    // A relative link target is resolved from the link's own folder, so this points to in/a.wav.
    ASSERT_EQ(::symlink("a.wav", dir.file("in/soft.wav").c_str()), 0);
    ASSERT_EQ(::link(dir.file("in/a.wav").c_str(), dir.file("in/hard.wav").c_str()), 0);
    // A hard link has no target to follow, so comparing resolved paths would find the symlink but
    // miss this one.
    for (const char* other : {"in/soft.wav", "in/hard.wav"}) {
        std::string error;
        EXPECT_FALSE(planBatch({dir.file("in/a.wav"), dir.file(other)}, dir.file("out"), error)) << other;
        EXPECT_EQ(error, dir.file("in/a.wav") + " and " + dir.file(other) + " are the same file; give it once");
    }
    // A folder holding both: refused the same way, before any run.
    std::string error;
    const auto inputs = expandInputs({dir.file("in")}, false, dir.file("out"), error);
    ASSERT_TRUE(inputs) << error;
    // expandInputs lists all three names without complaint; refusing the links is left to
    // planBatch.
    EXPECT_EQ(inputs->size(), 3u);
    EXPECT_FALSE(planBatch(*inputs, dir.file("out"), error));
    EXPECT_NE(error.find("are the same file"), std::string::npos) << error;
}

// An in-place batch (-o takes takes) can run again: the channel files it
// wrote beside its log are not inputs; a file merely named like one is.
TEST(BatchInputs, AFolderLeavesOutTheChannelFilesOfAnEarlierBatchAndTakesFlac) {
    testing::TempDir dir;
    const std::string takes = dir.file("takes");
    stereo(takes + "/take.wav");
    for (const char* tag : {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}) stereo(takes + "/take" + tag + ".wav");
    writeText(takes + "/take.log", "Input: takes/take.wav\nStarting\nResult: succeeded\n");
    stereo(takes + "/mine_FL.wav");  // no log of a batch beside it
    stereo(takes + "/notes_SR.wav");
    writeText(takes + "/notes.log", "my own notes\n");  // a log, but not the batch's
    // Only the FLAC marker with no audio after it, yet the planBatch call at the end still accepts
    // it.
    writeText(takes + "/song.flac", "fLaC");

    std::string error;
    // The output folder is the input folder itself here. Leaving out the output folder must
    // therefore not empty the list.
    const auto inputs = expandInputs({takes}, false, takes, error);
    ASSERT_TRUE(inputs) << error;
    EXPECT_EQ(*inputs, (std::vector<std::string>{takes + "/mine_FL.wav", takes + "/notes_SR.wav", takes + "/song.flac",
                                                 takes + "/take.wav"}));
    EXPECT_TRUE(planBatch(*inputs, takes, error)) << error;
}

// Whether an item is made: the six channel files, the log's success line,
// and a record of its making that matches the input and settings of now.
TEST(BatchPlan, FinishedOnlyWhenTheFilesAndTheRecordOfTheirMakingMatch) {
    // The defaults describe an item that was made properly, except that finished is false. A row
    // names just what it changes, in the order the fields are declared, as designated initializers
    // require.
    struct Case {
        const char* name;
        const char* logEnd = "Result: succeeded\n";
        const char* missingChannel = nullptr;
        bool noRecord = false;
        const char* settingsNow = "formula FL FL\n";
        // How the input changes after the run: "older copy" (cp -p, rsync -a),
        // "time set back" (same file, an earlier time), "touched".
        const char* inputChange = nullptr;
        bool finished = false;
    };
    const Case cases[] = {
        {.name = "everything in place", .finished = true},
        {.name = "log cut short", .logEnd = "Finished\n"},
        {.name = "failed run", .logEnd = "Result: failed (exit status 1)\n"},
        {.name = "channel missing", .missingChannel = "_SR"},
        {.name = "made before records were kept", .noRecord = true},
        {.name = "other formulas", .settingsNow = "formula FL FL*0.5\n"},
        {.name = "input replaced by an older copy", .inputChange = "older copy"},
        {.name = "input time set back", .inputChange = "time set back"},
        {.name = "input touched", .inputChange = "touched"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        stereo(dir.file("take.wav"));
        fs::create_directory(dir.file("out"));
        std::string error;
        const auto plan = planBatch({dir.file("take.wav")}, dir.file("out"), error);
        ASSERT_TRUE(plan) << error;
        const BatchItem& item = plan->items.front();
        for (const char* tag : {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}) {
            if (c.missingChannel && std::string(tag) == c.missingChannel) continue;
            // One byte is enough: the finished row passes with these, so the channel files need
            // not be valid audio.
            writeText(dir.file(std::string("out/take") + tag + ".wav"), "x");
        }
        writeText(dir.file("out/take.log"), std::string("Input: take.wav\nStarting\n") + c.logEnd);
        // Taken before the input is changed below, and always with the same formula. A row with
        // other settings differs only in what it passes to isBatchItemFinished.
        const auto recipe = makeRecipe(item.input, "formula FL FL\n");
        ASSERT_TRUE(recipe);
        if (!c.noRecord) {
            ASSERT_TRUE(writeRecipe(*plan, item, *recipe, error)) << error;
        }

        const auto madeAt = fs::last_write_time(item.input);
        const std::string inputChange = c.inputChange ? c.inputChange : "";
        if (inputChange == "older copy") {
            // Renaming puts a different file of equal size under the input's path, with a time 24
            // hours earlier. A check that only asked whether the input is newer than its outputs
            // would call this item finished.
            stereo(dir.file("copy.wav"));  // the same size
            fs::last_write_time(dir.file("copy.wav"), madeAt - std::chrono::hours(24));
            fs::rename(dir.file("copy.wav"), item.input);
        } else if (inputChange == "time set back") {
            fs::last_write_time(item.input, madeAt - std::chrono::hours(24));
        } else if (inputChange == "touched") {
            fs::last_write_time(item.input, madeAt + std::chrono::seconds(1));
        }
        // The plan was made before the input changed, so the answer has to come from the files as
        // they are now.
        EXPECT_EQ(isBatchItemFinished(*plan, item, c.settingsNow), c.finished) << c.name;
    }
}

}  // namespace
}  // namespace wexlo
