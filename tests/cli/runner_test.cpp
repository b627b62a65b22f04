#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/options.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};

using testing::contentsOf;

// Runs wexlo-run in `folder` with arguments already quoted for the shell of the test.
Result runRunner(const testing::TempDir& folder, const std::string& arguments) {
    const std::string out = folder.file("stdout.txt");
    const std::string err = folder.file("stderr.txt");
    const std::string command = "cd '" + folder.path().string() + "' && '" WEXLO_RUN_PATH "' " + arguments + " >'" +
                                out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contentsOf(out), contentsOf(err)};
}

TEST(RunnerOptions, ParseValuesInOrderAndRejectMistakes) {
    std::string error;
    const auto options = parseRunnerOptions({"-s", "a.wav", "--formula-fl=FL", "-o", "x.wav", "--no-config", "-q",
                                             "--encode", "2", "--project", "p.wxl"},
                                            error);
    ASSERT_TRUE(options) << error;
    EXPECT_FALSE(options->readConfig);
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->encode, 2);
    EXPECT_EQ(options->project, "p.wxl");
    const std::vector<std::pair<std::string, std::string>> values{
        {"--stereo", "a.wav"}, {"--formula-fl", "FL"}, {"--output", "x.wav"}};
    std::vector<std::pair<std::string, std::string>> parsed;
    for (const auto& [option, value] : options->values) parsed.emplace_back(option->name, value);
    EXPECT_EQ(parsed, values);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"-o"}, {"--encode", "3"}, {"--stereo"}}) {
        EXPECT_FALSE(parseRunnerOptions(bad, error)) << bad.front();
        EXPECT_FALSE(error.empty());
    }
}

TEST(Runner, PolishPrintsTheTextAndTheCount) {
    testing::TempDir dir;
    const Result r = runRunner(dir, "--polish 'FL-(FL+FR)*0.7'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "FL FL FR  +0.7  * -\n3\n");
    EXPECT_EQ(runRunner(dir, "--polish 'FL'").out, "FL \n0\n");
}

TEST(Runner, NoInputsEndsWithTheMissingInputLine) {
    testing::TempDir dir;
    const Result r = runRunner(dir, "--no-config -o out.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Starting\n \nMissing input files(s) !!!\n");
}

TEST(Runner, UsageAndUnreadableProjectExitTwo) {
    testing::TempDir dir;
    EXPECT_EQ(runRunner(dir, "--nonsense").status, 2);
    const Result r = runRunner(dir, "--no-config --project missing.wxl");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: missing.wxl was not found.\n");
}

TEST(Runner, ConfigThenProjectThenOptions) {
    testing::TempDir dir;
    // config.ini sets the formulas; the project replaces the output; the option replaces FC's formula.
    std::ofstream(dir.file("config.ini")) << "h\n\nl.wav\n\nconfig.wav\nh\nFL\n\nFL+FL\n\n\n\n\n\n\nsox\n";
    std::ofstream(dir.file("p.wxl")) << "h\n\nl.wav\n\nproject.wav\nh\nFL\n\nFL+FL\n\n\n\n\n\n\nsox\n";
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    const Result r = runRunner(dir, "-q --project p.wxl --formula-fc 'FL-FL'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("project_FC.wav = l.wav - l.wav"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("project_FL.wav")));
}

TEST(Runner, StereoRunWritesSixValidChannelFilesAndCleansUp) {
    testing::TempDir dir;
    fs::create_directory(dir.file("out"));
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + dir.file("in.wav") +
                           "' synth 0.5 sine 300 sine 700 2>/dev/null")
                              .c_str()),
              0);
    const Result r = runRunner(dir, "--no-config -q --stereo in.wav -o out/movie.wav --sox sox");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* channel : {"FL", "FR", "FC", "LFE", "SL", "SR"}) {
        const std::string path = dir.file(std::string("out/movie_") + channel + ".wav");
        const auto file = testing::readPcm(path);
        EXPECT_EQ(file.channels, 1) << channel;
        EXPECT_EQ(file.samples.size(), 22050u) << channel;
        // SoX, an independent reader, agrees.
        const std::string info = dir.file("info.txt");
        ASSERT_EQ(std::system(("sox --i -s '" + path + "' > '" + info + "'").c_str()), 0) << channel;
        EXPECT_EQ(contentsOf(info), "22050\n") << channel;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("$temp_"), std::string::npos) << name;
        EXPECT_EQ(name.find("_L.wav"), std::string::npos) << name;
        EXPECT_NE(name.front(), '.') << name;
    }
}

TEST(Runner, FailedChannelExitsOneAndSaysWhich) {
    testing::TempDir dir;
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    const Result r = runRunner(dir, "--no-config -q --fl l.wav --fr l.wav -o out.wav --sox ''");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: The run did not complete: LFE"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wexlo

#ifdef WEXLO_AC3_SWITCHES
namespace wexlo {
namespace {

// After a run without failures the chosen encoder writes the AC3 file; the
// second form also gets its channel list beside it.
TEST(Runner, EncodesWithEitherEncoderAfterASuccessfulRun) {
    struct Case {
        const char* option;
        const char* encoder;
        bool writesList;
    };
    for (const Case& c : {Case{"--ac3-1", WEXLO_AC3_SWITCHES, false}, Case{"--ac3-2", WEXLO_AC3_MUX, true}}) {
        testing::TempDir dir;
        ASSERT_EQ(std::system(("sox -n -r 48000 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 0.2 sine 300 sine 700")
                                  .c_str()),
                  0);
        const std::string encode = std::string(c.option) == "--ac3-1" ? "1" : "2";
        const Result r = runRunner(dir, std::string("--no-config -q --stereo in.wav -o movie.wav --sox sox ") + c.option +
                                            " '" + c.encoder + "' --encode " + encode);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_GT(fs::file_size(dir.file("movie.ac3")), 0u) << c.encoder;
        EXPECT_EQ(fs::exists(dir.file("movie.mux")), c.writesList) << c.encoder;
    }
}

TEST(Runner, FailingEncoderExitsOne) {
    testing::TempDir dir;
    testing::writePcm(dir.file("l.wav"), 1, 22050, 16, {100, 200});
    // 22050 Hz cannot be carried by AC3: the encoder refuses, and the runner says so.
    const Result r = runRunner(dir, "--no-config -q --fl l.wav --fr l.wav -o movie.wav --sox sox --ac3-1 '" WEXLO_AC3_SWITCHES
                                    "' --encode 1");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("ended with exit status"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace wexlo
#endif
