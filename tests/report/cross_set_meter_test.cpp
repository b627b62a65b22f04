// FL, FR, FC, SL and SR read together, with the cross sums taken from the
// same readings, against each file measured on its own and the cross sums in
// stretches; and the sets the joint reading leaves to those.

#include "report/file_meter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "report/cascade_lanes.h"
#include "report/cross_sums.h"
#include "signals.h"
#include "temp_dir.h"
#include "wav_samples.h"

namespace wexlo::testing {
namespace {

constexpr std::array<std::size_t, 5> kFive{0, 1, 2, 4, 5};

struct SetCase {
    const char* name;
    std::size_t frames;
    // 0: no source; otherwise the source's rate and length.
    std::uint32_t sourceRate;
    std::size_t sourceFrames;
};

void PrintTo(const SetCase& row, std::ostream* out) { *out << row.name; }

class CrossSetMeterTest : public ::testing::TestWithParam<SetCase> {
protected:
    // Five channel files of `frames` frames at 48 kHz and, if asked, a stereo source.
    UpmixFiles writeSet(const SetCase& row) {
        UpmixFiles files;
        for (std::size_t m = 0; m < kFive.size(); ++m) {
            std::vector<int> samples = noise(0.05 + 0.03 * static_cast<double>(m), row.frames, 10 + static_cast<unsigned>(m));
            if (m == 0 && row.frames > 1000000) {
                // Full scale at the first frame of the second part, and two
                // equal samples on either side of it: the crest between them,
                // the true peak of FL, lies in the second part's first outputs.
                constexpr std::size_t perPart = kCascadeLanes / kFive.size();
                const std::size_t at = perPart * planPieces(row.frames, 4800, kCrossSetParts * perPart).length;
                samples[at] = -32768;
                samples[at - 3] = samples[at - 2] = 32000;
            }
            files.channels[kFive[m]] = dir_.file("ch" + std::to_string(m) + ".wav");
            writePcm(files.channels[kFive[m]], 1, 48000, 16, samples);
        }
        if (row.sourceRate != 0) {
            const std::vector<int> left = noise(0.2, row.sourceFrames, 20);
            const std::vector<int> right = noise(0.1, row.sourceFrames, 21);
            std::vector<int> stereo;
            for (std::size_t i = 0; i < row.sourceFrames; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
            files.sourceStereo = dir_.file("source.wav");
            writePcm(files.sourceStereo, 2, row.sourceRate, 16, stereo);
        }
        return files;
    }

    TempDir dir_;
};

void expectClose(double got, double expected, double relative) {
    EXPECT_NEAR(got, expected, relative * std::fabs(expected) + 1e-300);
}

TEST_P(CrossSetMeterTest, MeasuresAsEachFileAloneAndTheCrossPasses) {
    const SetCase& row = GetParam();
    const UpmixFiles files = writeSet(row);
    std::atomic<bool> stop{false};

    std::array<std::unique_ptr<FileMeter>, 5> together, alone;
    std::array<FileMeter*, 5> meters{};
    for (std::size_t m = 0; m < kFive.size(); ++m) {
        together[m] = std::make_unique<FileMeter>(kFive[m], files.channels[kFive[m]]);
        meters[m] = together[m].get();
        alone[m] = std::make_unique<FileMeter>(kFive[m], files.channels[kFive[m]]);
        alone[m]->measure(stop);
    }
    CrossSetMeter set(meters, files);
    ASSERT_TRUE(set.open());
    // The parts on threads of their own, as the report's threads share them.
    std::vector<std::thread> parts;
    for (std::size_t part = 0; part < kCrossSetParts; ++part) parts.emplace_back([&, part] { set.measure(part, stop); });
    for (std::thread& part : parts) part.join();
    CrossSums cross;
    std::string crossError;
    set.conclude(cross, crossError);
    ASSERT_EQ(crossError, "");

    for (std::size_t m = 0; m < kFive.size(); ++m) {
        const FileMeter& got = *together[m];
        const FileMeter& expected = *alone[m];
        SCOPED_TRACE(m);
        ASSERT_EQ(got.error(), "");
        EXPECT_EQ(got.frames(), row.frames);
        EXPECT_EQ(got.peak.peak, expected.peak.peak);
        EXPECT_EQ(got.peak.clipped, expected.peak.clipped);
        EXPECT_EQ(got.truePeak.peak(), expected.truePeak.peak());
        ASSERT_EQ(got.lanes.size(), 1u);
        EXPECT_EQ(got.lanes[0].position(), row.frames);
        const std::vector<double>& steps = got.lanes[0].steps();
        ASSERT_EQ(steps.size(), expected.lanes[0].steps().size());
        for (std::size_t s = 0; s < steps.size(); ++s) {
            // The pieces start elsewhere than alone: within the shelf's single-precision rounding.
            ASSERT_NEAR(steps[s], expected.lanes[0].steps()[s], 2e-5 * expected.lanes[0].steps()[s]) << "step " << s;
        }
    }
    if (row.frames > 1000000) {
        EXPECT_EQ(together[0]->peak.clipped, 1u);
        EXPECT_GT(together[0]->truePeak.peak(), 1.0);
    }

    CrossSums stretches;
    for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) {
        CrossSums sums;
        std::string error;
        ASSERT_TRUE(measureCrossStretch(files, stretch, sums, error, stop)) << error;
        if (stretch == 0) {
            stretches = sums;
        } else {
            stretches.merge(sums);
        }
    }
    EXPECT_EQ(cross.foldDownMeasured, stretches.foldDownMeasured);
    EXPECT_EQ(cross.foldDownMeasured, row.sourceRate == 48000);
    EXPECT_EQ(cross.frames, row.frames);
    expectClose(cross.foldDown.difference, stretches.foldDown.difference, 1e-12);
    expectClose(cross.foldDown.source, stretches.foldDown.source, 1e-12);
    expectClose(cross.surround.n, static_cast<double>(row.frames), 0.0);
    expectClose(cross.surround.xy, stretches.surround.xy, 1e-12);
    expectClose(cross.surround.xx, stretches.surround.xx, 1e-12);
    expectClose(cross.surround.yy, stretches.surround.yy, 1e-12);
    expectClose(cross.surround.x, stretches.surround.x, 1e-9);
    expectClose(cross.surround.y, stretches.surround.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sets, CrossSetMeterTest,
                         ::testing::Values(SetCase{"WithSource", 40 * 48000 + 777, 48000, 40 * 48000 + 777},
                                           SetCase{"NoSource", 40 * 48000, 0, 0},
                                           SetCase{"SourceAtAnotherRate", 40 * 48000, 44100, 30 * 44100},
                                           SetCase{"OnePiece", 72000, 48000, 72000}),
                         [](const ::testing::TestParamInfo<SetCase>& row) { return std::string(row.param.name); });

// What the joint reading cannot take it leaves, having measured nothing.
TEST(CrossSetMeter, LeavesSetsItCannotReadTogether) {
    TempDir dir;
    const std::string one = dir.file("one.wav"), longer = dir.file("longer.wav"), stereo = dir.file("stereo.wav"),
                      at44 = dir.file("at44.wav"), source = dir.file("source.wav");
    writePcm(one, 1, 48000, 16, noise(0.1, 96000, 1));
    writePcm(longer, 1, 48000, 16, noise(0.1, 96001, 2));
    writePcm(stereo, 2, 48000, 16, noise(0.1, 192000, 3));
    writePcm(at44, 1, 44100, 16, noise(0.1, 96000, 4));
    writePcm(source, 2, 48000, 16, noise(0.1, 2 * 95000, 5));
    struct Row {
        const char* name;
        std::size_t odd;  // of the five
        std::string file;
        bool withSource;
    };
    const Row rows[] = {
        {"a longer file", 3, longer, false},
        {"a stereo file", 1, stereo, false},
        {"a missing file", 4, dir.file("none.wav"), false},
        {"a file at another rate", 2, at44, false},
        {"no file given", 0, "", false},
        {"a source at the set's rate, shorter", 5, one, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpmixFiles files;
        std::array<std::unique_ptr<FileMeter>, 5> owned;
        std::array<FileMeter*, 5> meters{};
        for (std::size_t m = 0; m < 5; ++m) {
            files.channels[kFive[m]] = m == row.odd ? row.file : one;
            owned[m] = std::make_unique<FileMeter>(kFive[m], files.channels[kFive[m]]);
            meters[m] = owned[m].get();
        }
        if (row.withSource) files.sourceStereo = source;
        CrossSetMeter set(meters, files);
        EXPECT_FALSE(set.open());
        for (const auto& meter : owned) {
            EXPECT_TRUE(meter->lanes.empty());
            EXPECT_EQ(meter->peak.peak, 0.0f);
        }
    }
}

// A file cut short after the joint reading opened it: its meter says why, in
// whichever part met the cut, and the cross sums are left as they were.
TEST(CrossSetMeter, AFileThatCannotBeReadToItsEndIsReportedOnItsMeter) {
    TempDir dir;
    UpmixFiles files;
    std::array<std::unique_ptr<FileMeter>, 5> owned;
    std::array<FileMeter*, 5> meters{};
    for (std::size_t m = 0; m < 5; ++m) {
        files.channels[kFive[m]] = dir.file("ch" + std::to_string(m) + ".wav");
        writePcm(files.channels[kFive[m]], 1, 48000, 16, noise(0.1, 40 * 48000, static_cast<unsigned>(m)));
        owned[m] = std::make_unique<FileMeter>(kFive[m], files.channels[kFive[m]]);
        meters[m] = owned[m].get();
    }
    CrossSetMeter set(meters, files);
    ASSERT_TRUE(set.open());
    // SL (the fourth of the five) loses its last ten seconds.
    ASSERT_EQ(::truncate(files.channels[4].c_str(), 44 + 2 * 30 * 48000), 0);
    std::atomic<bool> stop{false};
    for (std::size_t part = 0; part < kCrossSetParts; ++part) set.measure(part, stop);
    CrossSums cross;
    cross.frames = 7;
    std::string crossError;
    set.conclude(cross, crossError);
    EXPECT_EQ(crossError, "");
    EXPECT_EQ(cross.frames, 7u);
    EXPECT_NE(owned[3]->error().find("SL: couldn't read"), std::string::npos) << owned[3]->error();
    for (std::size_t m : {0, 1, 2, 4}) EXPECT_EQ(owned[m]->error(), "") << m;
}

}  // namespace
}  // namespace wexlo::testing
