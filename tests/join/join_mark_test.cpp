// A join replaces nothing of the user's: only a name that is free, or a file
// that an earlier join made and marked, unless it is told to replace any file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "channel_set.h"
#include "join/join_channels.h"
#include "join/join_mark.h"
#include "process_run.h"
#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo::testing {
namespace {

namespace fs = std::filesystem;

// What lies at the output name before the join, made from a first join's file
// at `joined` where the case needs one.
struct Existing {
    const char* name;
    const char* extension;
    std::function<void(const std::string& output, const std::string& joined, const TempDir& dir)> make;
    ExistingOutput seen;
};

void ffmpeg(const std::vector<std::string>& arguments, const TempDir& dir) {
    std::vector<std::string> argv{WEXLO_FFMPEG, "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProcessResult r = RunProcess(argv, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

class JoinMark : public ::testing::TestWithParam<Existing> {};

TEST_P(JoinMark, OnlyAFreeNameOrAnEarlierJoinIsWrittenWithoutForce) {
    const Existing& test = GetParam();
    TempDir dir;
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 0.2});
    const std::string joined = dir.file(std::string("first") + test.extension);
    ASSERT_TRUE(joinChannels(files, joined, JoinLayout::Side).written);
    const std::string output = dir.file(std::string("set") + test.extension);
    test.make(output, joined, dir);
    ASSERT_EQ(existingOutputAt(output), test.seen);

    const std::string before = fs::exists(output) ? contentsOf(output) : "";
    const JoinOutcome outcome = joinChannels(files, output, JoinLayout::Back);
    if (test.seen == ExistingOutput::Foreign) {
        EXPECT_FALSE(outcome.written);
        EXPECT_NE(outcome.error.find("would replace a file that no join made"), std::string::npos) << outcome.error;
        EXPECT_EQ(contentsOf(output), before);
        EXPECT_TRUE(joinChannels(files, output, JoinLayout::Back, {}, JoinReplace::Any).written);
    } else {
        EXPECT_TRUE(outcome.written) << outcome.error;
    }
    // Whatever was there, the file written now is one a later join may replace.
    EXPECT_EQ(existingOutputAt(output), ExistingOutput::EarlierJoin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinMark,
    ::testing::Values(
        Existing{"FreeName", ".wav", [](auto&, auto&, auto&) {}, ExistingOutput::None},
        Existing{"EarlierJoinWav", ".wav", [](auto& out, auto& joined, auto&) { fs::copy_file(joined, out); },
                 ExistingOutput::EarlierJoin},
        Existing{"EarlierJoinFlac", ".flac", [](auto& out, auto& joined, auto&) { fs::copy_file(joined, out); },
                 ExistingOutput::EarlierJoin},
        Existing{"LinkToAnEarlierJoin", ".wav", [](auto& out, auto& joined, auto&) { fs::create_symlink(joined, out); },
                 ExistingOutput::EarlierJoin},
        Existing{"UsersRecording", ".wav", [](auto& out, auto&, auto&) { WriteSilence(out, 2, 48000, 4800); },
                 ExistingOutput::Foreign},
        Existing{"NotAudio", ".flac", [](auto& out, auto&, auto&) { std::ofstream(out) << "notes"; },
                 ExistingOutput::Foreign},
        Existing{"EmptyFile", ".wav", [](auto& out, auto&, auto&) { std::ofstream{out}; }, ExistingOutput::Foreign},
        // An edited join is the user's work: an editor's save drops the WAV
        // mark, and a FLAC file keeps its tags but gets a new MD5.
        Existing{"EarlierJoinWavResaved", ".wav",
                 [](auto& out, auto& joined, auto& dir) {
                     ffmpeg({"-i", joined, "-c", "copy", out}, dir);
                 },
                 ExistingOutput::Foreign},
        Existing{"EarlierJoinFlacEdited", ".flac",
                 [](auto& out, auto& joined, auto& dir) {
                     ffmpeg({"-i", joined, "-af", "volume=0.5", out}, dir);
                 },
                 ExistingOutput::Foreign},
        Existing{"EarlierJoinWavCutShort", ".wav",
                 [](auto& out, auto& joined, auto&) {
                     fs::copy_file(joined, out);
                     fs::resize_file(out, fs::file_size(out) - 1000);
                 },
                 ExistingOutput::Foreign}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(JoinMark, AFolderOrALinkToNothing) {
    TempDir dir;
    fs::create_directory(dir.file("folder.wav"));
    fs::create_symlink(dir.file("nowhere.wav"), dir.file("dangling.wav"));
    EXPECT_FALSE(joinMayReplace(dir.file("folder.wav")));
    EXPECT_TRUE(joinMayReplace(dir.file("dangling.wav")));
    EXPECT_TRUE(joinMayReplace(dir.file("free.flac")));
}

// Stopped halfway (Ctrl-C), a join leaves the earlier file as it was and no staging file.
TEST(JoinStop, LeavesTheEarlierFileAndNothingElse) {
    TempDir dir;
    const auto files = WriteChannelSet(dir.file("movie"), {.seconds = 1.0});
    for (const char* name : {"set.wav", "set.flac"}) {
        const std::string output = dir.file(name);
        ASSERT_TRUE(joinChannels(files, output, JoinLayout::Side).written);
        const std::string before = contentsOf(output);
        int asked = 0;
        const JoinOutcome outcome =
            joinChannels(files, output, JoinLayout::Back, {}, JoinReplace::OwnOnly, [&asked] { return ++asked > 2; });
        EXPECT_TRUE(outcome.stopped);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(asked, 3);
        EXPECT_TRUE(contentsOf(output) == before) << name;
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << entry.path();
    }
}

// wexlo-run refuses before the run, so no channel file is made for a join
// that would be refused; --force replaces.
TEST(RunnerJoinMark, AUsersFileNeedsForce) {
    TempDir dir;
    ASSERT_EQ(std::system(
                  ("sox -n -r 48000 -b 16 -c 2 '" + dir.file("concert.wav") + "' synth 0.3 sine 300 sine 700").c_str()),
              0);
    fs::create_directory(dir.file("out"));
    const std::string recording = contentsOf(dir.file("concert.wav"));
    const RunnerResult withRun = runProgramIn(
        dir, WEXLO_RUN_PATH, "--no-config -q --stereo concert.wav -o out/concert.wav --sox sox --join mix.wav");
    ASSERT_EQ(withRun.status, 0) << withRun.out << withRun.err;
    { std::ofstream(dir.file("mine.wav")) << "the user's"; }

    const std::pair<const char*, const char*> refused[] = {
        {"--no-config -q --join concert.wav -o out/concert.wav", "concert.wav"},
        {"--no-config -q --stereo concert.wav -o out/again.wav --sox sox --join mine.wav", "mine.wav"},
    };
    for (const auto& [arguments, file] : refused) {
        const RunnerResult r = runProgramIn(dir, WEXLO_RUN_PATH, arguments);
        EXPECT_EQ(r.status, 1) << arguments << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, std::string("wexlo-run: --join \"") + file +
                             "\" names a file that no join made; --force replaces it\n");
    }
    EXPECT_EQ(contentsOf(dir.file("concert.wav")), recording);
    EXPECT_EQ(contentsOf(dir.file("mine.wav")), "the user's");
    EXPECT_FALSE(fs::exists(dir.file("out/again_FL.wav")));

    // The earlier join's own file is replaced without asking; the user's with --force.
    EXPECT_EQ(runProgramIn(dir, WEXLO_RUN_PATH, "--no-config -q --join mix.wav -o out/concert.wav").status, 0);
    const RunnerResult forced =
        runProgramIn(dir, WEXLO_RUN_PATH, "--no-config -q --force --join mine.wav -o out/concert.wav");
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    EXPECT_EQ(existingOutputAt(dir.file("mine.wav")), ExistingOutput::EarlierJoin);
}

// A --join that names one of the run's own files is refused before the run,
// --force or not: the join would refuse it only after making the six channels.
TEST(RunnerJoinMark, ItsOwnChannelFileOrRecordingIsRefusedBeforeTheRun) {
    TempDir dir;
    ASSERT_EQ(std::system(("sox -n -r 48000 -b 16 -c 2 '" + dir.file("concert.wav") + "' synth 0.3 sine 300").c_str()),
              0);
    const std::string recording = contentsOf(dir.file("concert.wav"));
    const std::pair<const char*, const char*> refused[] = {
        {"--stereo concert.wav -o out.wav --join out_FL.wav", "\"out_FL.wav\" is the FL channel file of -o"},
        {"--force --stereo concert.wav -o out.wav --join out_SR.wav", "\"out_SR.wav\" is the SR channel file of -o"},
        {"--force --join out_FC.wav -o out.wav", "\"out_FC.wav\" is the FC channel file of -o"},
        {"--force --stereo concert.wav -o out.wav --join ./concert.wav",
         "\"./concert.wav\" is a recording the run reads"},
    };
    for (const auto& [arguments, says] : refused) {
        const RunnerResult r = runProgramIn(dir, WEXLO_RUN_PATH, std::string("--no-config -q --sox sox ") + arguments);
        EXPECT_EQ(r.status, 1) << arguments << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << arguments << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir.file("out_FL.wav"))) << arguments << ": the run went ahead";
    }
    EXPECT_EQ(contentsOf(dir.file("concert.wav")), recording);
}

}  // namespace
}  // namespace wexlo::testing
