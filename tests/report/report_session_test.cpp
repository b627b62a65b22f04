// The report of a run, its channels announced in any order from the run's
// thread, against the report of the same files measured after the run.

#include "report/report_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "report/upmix_report.h"
#include "signals.h"

namespace wexlo::testing {
namespace {

std::vector<int> noise(double rms, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, rms * 32767.0);
    std::vector<int> out(static_cast<std::size_t>(seconds * kRate));
    for (int& s : out) s = static_cast<int>(std::clamp(gauss(random), -32768.0, 32767.0));
    return out;
}

enum class Source { None, Stereo, MonoPair, OtherRate };

using Set = std::array<std::vector<int>, 6>;

// The signals are made when a test runs, not when it is registered.
struct SetCase {
    const char* name;
    Set (*set)();
    Source source;
    double sourceSeconds;
};

void PrintTo(const SetCase& row, std::ostream* out) { *out << row.name; }

constexpr double kSeconds = 2.3;  // steps, blocks and gating blocks that do not fit evenly

Set mixed() {
    return {noise(0.2, kSeconds, 1), noise(0.1, kSeconds, 2),  sine(0.5, 997, kSeconds),
            sine(0.4, 50, kSeconds), noise(0.05, kSeconds, 3), sine(0.3, 12000, kSeconds, 0.8)};
}

Set lengths() {
    Set set = mixed();
    set[1].resize(set[1].size() / 3);
    set[3].resize(set[3].size() / 2);
    set[5].clear();
    return set;
}

Set tiny() {
    Set set;
    for (std::size_t c = 0; c < 6; ++c) set[c] = noise(0.3, 0.05, static_cast<unsigned>(10 + c));
    return set;
}

Set clipped() {
    Set set = mixed();
    for (int& s : set[2]) s = s > 0 ? 32767 : -32768;
    return set;
}

const SetCase kSetCases[] = {
    {"MixedWithStereoSource", mixed, Source::Stereo, kSeconds},
    {"MixedWithMonoPairSource", mixed, Source::MonoPair, kSeconds},
    {"DifferentLengthsAndALongerSource", lengths, Source::Stereo, kSeconds + 1.1},
    {"SourceAtAnotherRate", mixed, Source::OtherRate, 1.0},
    {"NoSource", mixed, Source::None, 0.0},
    {"ShorterThanABlock", tiny, Source::Stereo, 0.05},
    {"Clipped", clipped, Source::Stereo, kSeconds},
};

UpmixFiles writeCase(const TempDir& dir, const SetCase& row) {
    UpmixFiles files = writeSet(dir, row.set());
    const std::vector<int> left = noise(0.2, row.sourceSeconds, 21), right = noise(0.15, row.sourceSeconds, 22);
    switch (row.source) {
        case Source::None: break;
        case Source::Stereo:
            files.sourceStereo = dir.file("source.wav");
            writePcm(files.sourceStereo, 2, kRate, 16, interleave(left, right));
            break;
        case Source::MonoPair:
            files.sourceLeft = dir.file("source_L.wav");
            files.sourceRight = dir.file("source_R.wav");
            writePcm(files.sourceLeft, 1, kRate, 16, left);
            writePcm(files.sourceRight, 1, kRate, 16, right);
            break;
        case Source::OtherRate:
            files.sourceStereo = dir.file("source.wav");
            writePcm(files.sourceStereo, 2, 44100, 16, interleave(left, right));
            break;
    }
    return files;
}

std::string afterTheRun(const UpmixFiles& files) {
    std::string error;
    const auto report = measureUpmix(files, error);
    EXPECT_TRUE(report) << error;
    return report ? formatReportJson(*report) : error;
}

std::string announcedInOrder(const UpmixFiles& files, const std::array<std::size_t, 6>& order,
                             std::chrono::milliseconds pause) {
    ReportSession session(files);
    // Told from another thread, as a run's own thread tells it.
    std::thread run([&] {
        for (std::size_t c : order) {
            std::this_thread::sleep_for(pause);
            session.channelFinished(c, files.channels[c]);
        }
    });
    run.join();
    std::string error;
    const auto report = session.finish(error);
    EXPECT_TRUE(report) << error;
    return report ? formatReportJson(*report) : error;
}

class ReportSessionAgainstAfterTheRun : public ::testing::TestWithParam<SetCase> {};

// The JSON holds every figure to the last digit: the two must be the same.
TEST_P(ReportSessionAgainstAfterTheRun, GivesTheSameReportInEveryOrder) {
    TempDir dir;
    const UpmixFiles files = writeCase(dir, GetParam());
    const std::string expected = afterTheRun(files);
    using namespace std::chrono_literals;
    const std::array<std::size_t, 6> orders[] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 3, 4, 5, 0, 1}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0]);
        EXPECT_EQ(announcedInOrder(files, order, 0ms), expected);
        EXPECT_EQ(announcedInOrder(files, order, 20ms), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ReportSessionAgainstAfterTheRun, ::testing::ValuesIn(kSetCases),
                         [](const ::testing::TestParamInfo<SetCase>& row) { return row.param.name; });

UpmixFiles longSet(const TempDir& dir) {
    const auto tone = sine(0.3, 440, 20);
    UpmixFiles files = writeSet(dir, {tone, tone, tone, tone, tone, tone});
    files.sourceStereo = dir.file("source.wav");
    writePcm(files.sourceStereo, 2, kRate, 16, interleave(tone, tone));
    return files;
}

// A channel the run did not make (it failed) is never announced: no report,
// where an older file of that name would have passed for this set's.
TEST(ReportSession, AChannelNeverAnnouncedGivesNoReport) {
    TempDir dir;
    const UpmixFiles files = longSet(dir);
    ReportSession session(files);
    for (std::size_t c : {0, 1, 2, 3, 5}) session.channelFinished(c, files.channels[c]);
    std::string error;
    EXPECT_FALSE(session.finish(error));
    EXPECT_EQ(error, "SL: the run did not make this channel's file");
}

// A cancelled run drops its session while it measures; nothing of it is left
// in a later one.
TEST(ReportSession, DroppedWhileMeasuring) {
    TempDir dir;
    const UpmixFiles files = longSet(dir);
    {
        ReportSession dropped(files);
        for (std::size_t c = 0; c < 6; ++c) dropped.channelFinished(c, files.channels[c]);
    }
    EXPECT_EQ(announcedInOrder(files, {0, 1, 2, 3, 4, 5}, std::chrono::milliseconds(0)), afterTheRun(files));
}

// The run's cancel stops the reading as a dropped session does, and says so.
TEST(ReportSession, TheRunsCancelStopsTheReading) {
    TempDir dir;
    const UpmixFiles files = longSet(dir);
    CancelToken cancel;
    ReportSession session(files, &cancel);
    cancel.request(SIGINT);
    for (std::size_t c = 0; c < 6; ++c) session.channelFinished(c, files.channels[c]);
    std::string error;
    EXPECT_FALSE(session.finish(error));
    EXPECT_EQ(error, "stopped before the files were read to the end");
}

TEST(ReportSession, TheFirstWordAboutAChannelCounts) {
    TempDir dir;
    UpmixFiles files = writeCase(dir, kSetCases[0]);
    const std::string expected = afterTheRun(files);
    ReportSession session(files);
    for (std::size_t c = 0; c < 6; ++c) session.channelFinished(c, files.channels[c]);
    session.channelFinished(2, files.channels[0]);
    session.channelFinished(7, files.channels[0]);  // no such channel
    std::string error;
    const auto report = session.finish(error);
    ASSERT_TRUE(report) << error;
    EXPECT_EQ(formatReportJson(*report), expected);
}

}  // namespace
}  // namespace wexlo::testing
