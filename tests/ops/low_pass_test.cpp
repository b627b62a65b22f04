/*
 * Feeds generated sine tones to LowPassWave and judges it by the files it leaves and the lines it
 * logs. The working cases write a tone into the fixture's folder, let sox filter it through the
 * context named real, then read the output back. That context shares the fixture's state and log,
 * so a test sets state.soxPath first and inspects log afterwards. The failure cases check that
 * nothing is left under the output name.
 */
#include <cmath>
#include <filesystem>
#include <vector>

#include "ops/low_pass.h"
#include "recorders.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

class LowPass : public testing::RunFixture {
protected:
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};

    std::string tone(const std::string& name, double frequency) {
        std::vector<int> samples(44100);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<int>(16000.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / 44100.0));
        }
        const std::string path = dir.file(name);
        testing::writePcm(path, 1, 44100, 16, samples);
        return path;
    }

    // Needs more than 4410 samples, because the unsigned difference in the divisor would wrap
    // below that; tone supplies 44100, so 39690 are averaged.
    static double rms(const std::vector<int>& samples) {
        double sum = 0.0;
        // Skip the filter's settling time at the start.
        for (std::size_t i = 4410; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(samples.size() - 4410));
    }
};

TEST_F(LowPass, RealSoxKeepsTheBassAndRemovesTheHighTone) {
    state.soxPath = "sox";
    real.progress.stepProgressEnd = 66.67f;
    ASSERT_TRUE(LowPassWave(real, tone("bass.wav", 50.0), dir.file("bass_out.wav"), "120"));
    ASSERT_TRUE(LowPassWave(real, tone("high.wav", 1000.0), dir.file("high_out.wav"), "120"));
    const double input = rms(testing::readPcm(dir.file("bass.wav")).samples);
    const auto bass = testing::readPcm(dir.file("bass_out.wav"));
    EXPECT_EQ(bass.samples.size(), 44100u);
    // Both tones have the same amplitude, so the bass input's level is the reference for both
    // outputs. A two-pole low pass at 120 Hz passes 50 Hz nearly whole and leaves about (120 /
    // 1000)², or 0.0144, of a 1000 Hz tone, under the limit of 0.02.
    EXPECT_GT(rms(bass.samples), 0.7 * input);
    EXPECT_LT(rms(testing::readPcm(dir.file("high_out.wav")).samples), 0.02 * input);
    // Each successful call reports its step end once, with 66.67 cut to the whole number 66.
    EXPECT_EQ(log.positions, (std::vector<int>{66, 66}));
}

TEST_F(LowPass, LogsTheOperationThenTheCommandWithBlanksKeptInside) {
    std::filesystem::create_directory(dir.file("my films"));
    const std::string input = tone("my films/film FC.wav", 50.0);
    const std::string output = dir.file("my films/film LFE.wav");
    state.soxPath = "sox";
    ASSERT_TRUE(LowPassWave(real, input, output, "120"));
    // The operation line shows bare file names, the command full paths. The quotes keep the blank
    // in the folder name inside one argument, and sox writes to a name beginning with .~ in the
    // output's own folder.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"film LFE.wav = film FC.wav ~ 120",
                                                   "\"sox\" \"" + input + "\" \"" +
                                                       dir.file("my films/.~film LFE.wav") + "\" lowpass \"120\""}));
    EXPECT_EQ(state.commandLine, log.lines[1]);
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(dir.file("my films/.~film LFE.wav")));
}

TEST_F(LowPass, OutputNamedLikeTheInputFiltersTheInputIntact) {
    const std::string path = tone("same.wav", 50.0);
    state.soxPath = "sox";
    // As sox writes to a separate .~ name, the input stays whole while it is read, and the
    // finished file then takes its place.
    ASSERT_TRUE(LowPassWave(real, path, path, "120"));
    EXPECT_EQ(testing::readPcm(path).samples.size(), 44100u);
}

TEST_F(LowPass, ValueWithADoubleQuoteIsRefusedNotRun) {
    testing::RecordingRunner recorder;
    RunContext recorded{state, fields, log, messages, recorder};
    state.soxPath = "sox";
    // Placed between quotes, this value would read as "12" "0", two arguments instead of one, so
    // the call has to fail before the runner sees a command.
    EXPECT_FALSE(LowPassWave(recorded, tone("in.wav", 50.0), dir.file("out.wav"), "12\" \"0"));
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(log.lines.back(), "Refused to run the command: the value 12\" \"0 contains a double quote");
}

struct FailureCase {
    const char* name;
    const char* soxPath;
    const char* cutOff;
};

class LowPassFailure : public LowPass, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LowPassFailure, IsReportedAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    state.soxPath = c.soxPath;
    real.progress.stepProgressEnd = 50.0f;
    EXPECT_FALSE(LowPassWave(real, tone("in.wav", 50.0), dir.file("out.wav"), c.cutOff));
    ASSERT_GE(log.lines.size(), 3u);  // the operation, the command line, why it failed
    EXPECT_EQ(log.lines[1].substr(0, 1), "\"");
    // A successful step would have reported 50; a failed one must leave the position alone.
    EXPECT_TRUE(log.positions.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".~out.wav")));
}

INSTANTIATE_TEST_SUITE_P(Sox, LowPassFailure,
                         ::testing::Values(FailureCase{"EmptyPath", "", "120"},
                                           FailureCase{"WrongPath", "/no/such/sox", "120"},
                                           FailureCase{"CutOffSoxRejects", "sox", "1,2"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo
