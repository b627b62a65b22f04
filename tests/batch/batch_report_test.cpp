/*
 * Checks the text a batch shows while it runs and once it is over, from hand-made BatchRun values,
 * so no process is started. measureBatchProgress adds up the runs and formatBatchProgress turns
 * the totals into one line. The summary functions turn the same kind of list into a table, a JSON
 * object and an exit status.
 */
#include <gtest/gtest.h>

#include "batch/batch_progress.h"
#include "batch/batch_summary.h"

namespace wexlo {
namespace {

// Builds one run with the input path doubling as the item's name, which is why folders and quotes
// also turn up in the JSON name and log path.
BatchRun run(const char* input, BatchResult result, double audio, double wall = 0.0,
             std::vector<std::string> failed = {}, int status = 0) {
    BatchRun r;
    r.item.input = input;
    r.item.name = input;
    r.item.seconds = audio;
    r.result = result;
    r.wallSeconds = wall;
    r.failedChannels = std::move(failed);
    r.exitStatus = status;
    return r;
}

TEST(BatchProgress, DurationsAndTheLine) {
    // Seconds are rounded before they are split: 59.6 becomes 60 and so "1:00", never "0:60".
    // Hours appear only once they are needed.
    const std::pair<double, const char*> durations[] = {{0, "0:00"}, {59.6, "1:00"}, {75, "1:15"}, {3725, "1:02:05"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(formatDuration(seconds), text) << seconds;

    BatchProgress progress{3, 20, 180, 1200, 250};
    // 180 of 1200 seconds is 0.15, or 1.5 of 10 cells, and the bar shows only the full one. The
    // 250 seconds left read as 4:10.
    EXPECT_EQ(formatBatchProgress(progress, 10), "[#---------] 3/20 files, 3:00 of 20:00 audio, 4:10 left");
    progress.secondsLeft.reset();
    EXPECT_EQ(formatBatchProgress(progress, 10), "[#---------] 3/20 files, 3:00 of 20:00 audio, time left unknown");
}

// Time left: what is still to run, at the rate of the runs that ended;
// skipped inputs are done but took no time.
TEST(BatchProgress, TimeLeftComesFromTheRunsThatRanNotTheSkipped) {
    // A failed run is done and counts towards the rate like a succeeded one. The running input
    // counts as wholly still to do, so 120 + 120 = 240 seconds remain.
    const std::vector<BatchRun> runs{run("a", BatchResult::Skipped, 600), run("b", BatchResult::Succeeded, 60),
                                     run("c", BatchResult::Failed, 60), run("d", BatchResult::Running, 120),
                                     run("e", BatchResult::Waiting, 120)};
    const BatchProgress progress = measureBatchProgress(runs, 30.0);
    EXPECT_EQ(progress.filesDone, 3u);
    EXPECT_EQ(progress.files, 5u);
    // 600 skipped + 60 + 60; the rate uses just the last two, or the estimate would come out far
    // too short.
    EXPECT_DOUBLE_EQ(progress.audioDone, 720.0);
    EXPECT_DOUBLE_EQ(progress.audio, 960.0);
    ASSERT_TRUE(progress.secondsLeft);
    EXPECT_DOUBLE_EQ(*progress.secondsLeft, 60.0);  // 240 s of audio at 120 s per 30 s
    // No run has ended, so there is no rate to estimate from.
    EXPECT_FALSE(measureBatchProgress({run("a", BatchResult::Running, 60)}, 5.0).secondsLeft);
}

// The tests below pick entries by position, so their order matters.
const std::vector<BatchRun> kMixed{run("in/a.wav", BatchResult::Succeeded, 60, 12.34),
                                   run("in/bad \"take\".wav", BatchResult::Failed, 0, 0.5, {"LFE", "SR"}, 1),
                                   run("in/c.wav", BatchResult::Skipped, 60),
                                   run("in/d.wav", BatchResult::Waiting, 60)};

TEST(BatchSummary, TableHasOneRowPerInputAndTheCounts) {
    // The first column is as wide as the longest name, 17 characters here, plus two spaces. Runs
    // that never started show a dash for their time.
    EXPECT_EQ(formatBatchTable(kMixed),
              "file               result        time  failed channels\n"
              "in/a.wav           succeeded   12.3 s\n"
              "in/bad \"take\".wav  failed       0.5 s  LFE, SR\n"
              "in/c.wav           skipped          -\n"
              "in/d.wav           not run          -\n"
              "1 succeeded, 1 failed, 1 skipped, 1 not run\n");
    EXPECT_EQ(batchExitStatus(kMixed), 1);
    // A skipped input counts as success, since its outputs are already there.
    EXPECT_EQ(batchExitStatus({kMixed[0], kMixed[2]}), 0);
}

TEST(BatchSummary, JsonEscapesNamesAndListsFailedChannels) {
    BatchPlan plan;
    plan.folder = "out";
    EXPECT_EQ(formatBatchJson(plan, {kMixed[1]}),
              "{\"folder\":\"out\",\"succeeded\":0,\"failed\":1,\"skipped\":0,\"interrupted\":0,\"notRun\":0,"
              "\"files\":[\n"
              "{\"input\":\"in/bad \\\"take\\\".wav\",\"name\":\"in/bad \\\"take\\\".wav\",\"result\":\"failed\","
              "\"seconds\":0.5,\"audioSeconds\":0.0,\"exitStatus\":1,\"failedChannels\":[\"LFE\",\"SR\"],"
              "\"log\":\"out/in/bad \\\"take\\\".wav.log\",\"problem\":\"\"}]}\n");
    // A name in Latin-1, not UTF-8: the summary stays valid JSON.
    const std::string latin1 = formatBatchJson(plan, {run("in/caf\xe9.wav", BatchResult::Succeeded, 1)});
    EXPECT_NE(latin1.find("{\"input\":\"in/caf\\ufffd.wav\",\"name\":\"in/caf\\ufffd.wav\","), std::string::npos)
        << latin1;
}

}  // namespace
}  // namespace wexlo
