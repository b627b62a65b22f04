// The steps after a run without failures: the AC3 file, the 5.1 file and the
// report, in that order, ending at the first that fails.

#include "app/after_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

constexpr std::uint32_t kRate = 48000;

std::vector<int> tone(double amplitude, double hz) {
    std::vector<int> samples(kRate / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int>(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
    }
    return samples;
}

// The files a run of "<dir>/movie.wav" from a stereo input would have left.
class AfterRunTest : public testing::RunFixture {
protected:
    AfterRunTest() {
        fields.stereoInput = dir.file("in.wav");
        fields.outputPath = dir.file("movie.wav");
        deriveOutputNames(fields);
        std::vector<int> stereo;
        for (int s : tone(0.3, 440)) stereo.insert(stereo.end(), {s, s / 2});
        testing::writePcm(fields.stereoInput, 2, kRate, 16, stereo);
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            // Level and pitch rise with the channel, from 0.1 at 200 Hz for the first to 0.6 at
            // 1200 Hz for the sixth, so a report that mixed up two files would show a wrong peak.
            testing::writePcm(fields.*kChannels[c].outputName, 1, kRate, 16,
                              tone(0.1 * static_cast<double>(c + 1), 200.0 * static_cast<double>(c + 1)));
        }
        state.ac3Path1 = "surcode";
        state.ac3Path2 = "besw";
    }

    // The run's word about each channel, as it gives it when a file is final.
    void announceAll() {
        for (std::size_t c = 0; c < kChannels.size(); ++c) context.tellChannelFinished(c);
    }
};

TEST_F(AfterRunTest, StepsRunInOrderAndTheFirstFailureEndsThem) {
    const std::string joined = dir.file("movie 5.1.wav");
    const struct {
        const char* name;
        int encoder;
        int encoderStatus;
        bool join;
        int status;
        std::size_t commands;
        bool joinedFile;
        bool reportReached;
    } cases[] = {
        {"nothing asked", 0, 0, false, 0, 0, false, false},
        {"all of them", 2, 0, true, 0, 1, true, true},
        {"the encoder fails", 1, 3, true, 1, 1, false, false},
        {"only the report", 0, 0, false, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory: the file joined by the second case would otherwise still
        // be there when the third expects none.
        std::filesystem::remove(joined);
        runner.lines.clear();
        // The third case ends the encoder with 3 and expects 1 from finish(): the encoder's own
        // status is not passed on.
        runner.result.exitStatus = c.encoderStatus;
        AfterRunSteps steps;
        steps.encoder = c.encoder;
        if (c.join) steps.join = joined;
        // The third case asks for the report as well, through its join, and still expects it not
        // to be reached.
        steps.report = c.reportReached || c.join;
        int status = -1;
        {
            // The object ends with this block, before the check below that context.channelFinished
            // is empty again.
            AfterRun after(context, steps);
            announceAll();
            status = after.finish();
            EXPECT_EQ(after.reportReached(), c.reportReached);
            EXPECT_EQ(after.report().has_value(), c.reportReached);
        }
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(runner.lines.size(), c.commands);
        if (c.commands == 1) {
            EXPECT_EQ(runner.lines[0].rfind(c.encoder == 1 ? "\"surcode\"" : "\"besw\"", 0), 0u);
        }
        EXPECT_EQ(std::filesystem::exists(joined), c.joinedFile);
        EXPECT_FALSE(context.channelFinished) << "the run would tell a session that is gone";
    }
}

TEST_F(AfterRunTest, TheReportMeasuresTheAnnouncedFilesAndTheSource) {
    AfterRunSteps steps;
    steps.report = true;
    AfterRun after(context, steps);
    announceAll();
    ASSERT_EQ(after.finish(), 0) << after.reportError();
    ASSERT_TRUE(after.report());
    const UpmixReport& report = *after.report();
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        EXPECT_EQ(report.channels[c].path, fields.*kChannels[c].outputName);
        // The first channel is due at 20 * log10(0.1) = -20 dBFS and the sixth at about -4.44; the
        // tolerance takes in the samples' cut to whole numbers.
        EXPECT_NEAR(report.channels[c].peakDbfs, 20.0 * std::log10(0.1 * static_cast<double>(c + 1)), 0.05);
    }
    EXPECT_TRUE(report.sourceLoudnessLufs);
    EXPECT_TRUE(report.foldDownErrorDb);
}

TEST_F(AfterRunTest, AChannelTheRunNeverToldOfFailsTheReport) {
    AfterRunSteps steps;
    steps.report = true;
    AfterRun after(context, steps);
    // Stops one short, so SR is not announced although the fixture has written its file: the
    // report goes by what the run told, not by what lies on the disk.
    for (std::size_t c = 0; c + 1 < kChannels.size(); ++c) context.tellChannelFinished(c);
    EXPECT_EQ(after.finish(), 1);
    EXPECT_TRUE(after.reportReached());
    EXPECT_FALSE(after.report());
    EXPECT_EQ(after.reportError(), "SR: the run did not make this channel's file");
}

// A signal while the set is read stops the reading, and its status stands
// for the run's, as for a join it stops.
TEST_F(AfterRunTest, ASignalDuringTheReportStopsItWithTheSignalsStatus) {
    CancelToken cancel;
    context.cancel = &cancel;
    AfterRunSteps steps;
    steps.report = true;
    AfterRun after(context, steps);
    // Asked for before finish() starts, so the result does not hang on timing: the request is
    // already waiting when the reading would begin. SIGTERM is 15 on Linux, which makes the
    // expected status 143.
    cancel.request(SIGTERM);
    announceAll();
    EXPECT_EQ(after.finish(), 128 + SIGTERM);
    EXPECT_TRUE(after.reportReached());
    EXPECT_FALSE(after.report());
    EXPECT_EQ(after.reportError(), "stopped before the files were read to the end");
}

}  // namespace
}  // namespace wexlo
