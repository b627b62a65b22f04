/*
 * Runs the wexlo-run program in a temporary folder and judges its joins by exit status, printed
 * text and the files left behind. Channel files come either from a run on a SoX tone or straight
 * from WriteChannelSet, and ProbeStream then reads the joined file back. Status 1 stands for a
 * join that failed while working and is explained on standard output; status 2 stands for a
 * command line that makes no sense and is explained on standard error.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "ac3_check.h"
#include "channel_set.h"
#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo::testing {
namespace {

namespace fs = std::filesystem;

using Result = RunnerResult;

// Runs wexlo-run in `folder` with arguments already quoted for the shell of the test.
Result runRunner(const TempDir& folder, const std::string& arguments) {
    return runProgramIn(folder, WEXLO_RUN_PATH, arguments);
}

TEST(RunnerJoin, AfterARunWritesTheFileAndLogsIt) {
    TempDir dir;
    ASSERT_EQ(
        std::system(("sox -n -r 48000 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 0.5 sine 300 sine 700").c_str()),
        0);
    const Result r = runRunner(dir, "--no-config -q --stereo in.wav -o movie.wav --sox sox --join movie.flac");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("5.1 file \"movie.flac\" (5.1(side), 16-bit FLAC) from \"movie_FL.wav\" \"movie_FR.wav\" "
                         "\"movie_FC.wav\" \"movie_LFE.wav\" \"movie_SL.wav\" \"movie_SR.wav\""),
              std::string::npos)
        << r.out;
    // The tolerance of 0.002 s is 96 samples at 48 kHz, so a join that lost or padded more than
    // that fails.
    const StreamFacts facts = ProbeStream(dir.file("movie.flac"), dir.path());
    EXPECT_EQ(facts.layout, "5.1(side)");
    EXPECT_NEAR(facts.duration, 0.5, 0.002);
}

TEST(RunnerJoin, OnItsOwnJoinsAnEarlierRunsFilesInEitherLayout) {
    TempDir dir;
    WriteChannelSet(dir.file("movie"), {.seconds = 0.25});
    // The second turn writes over the set.wav of the first without --force, which works because a
    // join made that file.
    for (const char* layout : {"side", "back"}) {
        const Result r =
            runRunner(dir, std::string("--no-config -q --join set.wav --layout ") + layout + " -o movie.wav");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const StreamFacts facts = ProbeStream(dir.file("set.wav"), dir.path());
        // The prober reports the back layout as plain "5.1"; only the side layout has a suffix.
        EXPECT_EQ(facts.layout, std::string(layout) == "side" ? "5.1(side)" : "5.1");
        EXPECT_EQ(facts.channels, 6);
    }
}

TEST(RunnerJoin, FailuresExitOneWithTheReasonLogged) {
    TempDir dir;
    WriteChannelSet(dir.file("movie"), {.seconds = 0.1});
    fs::remove(dir.file("movie_SR.wav"));
    const Result r = runRunner(dir, "--no-config -q --join set.flac -o movie.wav");
    EXPECT_EQ(r.status, 1);
    // The line naming the 5.1 file is logged even when the join fails, with the reason in the same
    // output.
    EXPECT_NE(r.out.find("5.1 file \"set.flac\" (5.1(side)) from"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Missing SR channel file \"movie_SR.wav\""), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("set.flac")));

    // Without -o there is no base name from which to find the channel files, so this is a usage
    // mistake and not a failed join.
    const Result noOutput = runRunner(dir, "--no-config -q --join set.flac");
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("--join without an input needs -o FILE"), std::string::npos) << noOutput.err;
}

TEST(RunnerJoin, UsageMistakesExitTwo) {
    TempDir dir;
    // Both folders exist, so the last case is refused for being a batch and not for a missing
    // path.
    fs::create_directory(dir.file("in"));
    fs::create_directory(dir.file("out"));
    const std::pair<const char*, const char*> cases[] = {
        {"--no-config --layout front --join a.wav -o m.wav", "--layout takes side or back, not front"},
        {"--no-config --join= -o m.wav", "--join needs a file name"},
        {"--no-config --join a.wav -o out/ in", "--join makes the 5.1 file of one run, not of a batch"},
    };
    for (const auto& [arguments, says] : cases) {
        const Result r = runRunner(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << arguments << "\n" << r.err;
    }
}

}  // namespace
}  // namespace wexlo::testing
