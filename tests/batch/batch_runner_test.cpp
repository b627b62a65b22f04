// The batch runner with a stand-in for wexlo-run: a shell script that makes
// six channel files and waits on a pipe until the test lets it end.

#include "batch/batch_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "batch/batch_recipe.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

struct Lines : BatchListener {
    std::vector<std::string> lines;
    void runLine(const BatchRun&, const std::string& line) override { lines.push_back(line); }
};

// Called as "sh -c SCRIPT run --stereo IN -o OUT -q": $4 is the output path.
BatchCommand waitingRun(const std::string& gate) {
    return {"/bin/sh",
            {"-c",
             "base=${4%.wav}; for t in FL FR FC LFE SL SR; do : >\"${base}_$t.wav\"; done; echo Starting; "
             "cat '" +
                 gate + "' >/dev/null; echo Finished",
             "run"},
            "formula FL FL\n"};
}

// Steps until `done` or the batch ends, for at most ten seconds; false when
// neither came. Time, not a count of steps: a step may return at once.
template <typename Done>
bool stepUntil(BatchRunner& batch, Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (done()) return true;
        if (!batch.step(20)) return done();
    }
    return done();
}

struct Folder {
    testing::TempDir dir;
    std::string gate = dir.file("gate");
    BatchPlan plan;

    Folder() {
        testing::writePcm(dir.file("take.wav"), 2, 8000, 16, std::vector<int>(200, 5));
        EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        std::string error;
        plan = *planBatch({dir.file("take.wav")}, dir.file("out"), error);
        fs::create_directory(dir.file("out"));
    }
    // Lets every run waiting on the gate end.
    void open() const {
        const int fd = ::open(gate.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
};

// A second batch into the same folder while the first makes an input: the
// second leaves that input's files, log and workspace alone and waits; once
// the first has made it, the second skips it.
TEST(BatchRunner, ASecondBatchWaitsForAnInputAnotherIsMakingThenSkipsIt) {
    Folder folder;
    Lines first;
    BatchRunner one(folder.plan, waitingRun(folder.gate), 1, false, first);
    ASSERT_TRUE(stepUntil(one, [&] { return !first.lines.empty(); }));  // "Starting": the run waits on the gate

    Lines second;
    BatchRunner two(folder.plan, waitingRun(folder.gate), 1, false, second);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(two.step(20));
    EXPECT_EQ(two.runs().front().result, BatchResult::Waiting);
    EXPECT_EQ(second.lines,
              (std::vector<std::string>{"waiting: another run is making " + folder.dir.file("out/take") + "_*.wav"}));
    EXPECT_TRUE(fs::exists(folder.dir.file("out/.wexlo-take/take_FL.wav")));  // the first run's workspace
    EXPECT_EQ(contentsOf(folder.dir.file("out/take.log")), "Input: " + folder.dir.file("take.wav") + "\nStarting\n");

    folder.open();
    ASSERT_TRUE(stepUntil(one, [&] { return one.runs().front().result != BatchResult::Running; }));
    EXPECT_EQ(one.runs().front().result, BatchResult::Succeeded) << one.runs().front().problem;
    while (two.step(20)) {
    }
    EXPECT_EQ(two.runs().front().result, BatchResult::Skipped);
    EXPECT_EQ(contentsOf(folder.dir.file("out/take.log")),
              "Input: " + folder.dir.file("take.wav") + "\nStarting\nFinished\nResult: succeeded\n");
}

// A batch killed while its run goes on (kill -9, the OOM killer) leaves the
// run holding the input's lock: a later batch waits for it to end instead of
// working in the same folder beside it.
TEST(BatchRunner, ARunOutlivingItsKilledBatchStillHoldsTheInput) {
    Folder folder;
    const pid_t batch = ::fork();
    ASSERT_GE(batch, 0);
    if (batch == 0) {
        Lines lines;
        auto* killed = new BatchRunner(folder.plan, waitingRun(folder.gate), 1, false, lines);
        for (int i = 0; i < 500 && lines.lines.empty(); ++i) killed->step(20);
        _exit(lines.lines.empty() ? 1 : 0);  // gone without a word to its run, as after SIGKILL
    }
    int status = 0;
    ASSERT_EQ(::waitpid(batch, &status, 0), batch);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Lines lines;
    BatchRunner later(folder.plan, waitingRun(folder.gate), 1, false, lines);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(later.step(20));
    EXPECT_EQ(later.runs().front().result, BatchResult::Waiting);
    EXPECT_TRUE(fs::exists(folder.dir.file("out/.wexlo-take/take_FL.wav")));

    folder.open();  // the orphaned run ends
    ASSERT_TRUE(stepUntil(later, [&] { return later.runs().front().result == BatchResult::Running; }));
    folder.open();
    while (later.step(20)) {
    }
    EXPECT_EQ(later.runs().front().result, BatchResult::Succeeded) << later.runs().front().problem;
}

// The record is written on success, with the input as it was when the run
// began; an interrupted run leaves none, so it is not skipped later.
TEST(BatchRunner, ASucceededRunRecordsWhatItWasMadeFromAnInterruptedOneDoesNot) {
    Folder folder;
    const BatchItem& item = folder.plan.items.front();
    {
        Lines lines;
        BatchRunner batch(folder.plan, waitingRun(folder.gate), 1, false, lines);
        ASSERT_TRUE(stepUntil(batch, [&] { return !lines.lines.empty(); }));
        folder.open();
        while (batch.step(20)) {
        }
        EXPECT_EQ(batch.runs().front().result, BatchResult::Succeeded);
    }
    EXPECT_EQ(contentsOf(batchRecipePath(folder.plan, item)), *makeRecipe(item.input, "formula FL FL\n"));
    EXPECT_TRUE(isBatchItemFinished(folder.plan, item, "formula FL FL\n"));

    Lines lines;
    BatchRunner again(folder.plan, waitingRun(folder.gate), 1, true, lines);
    ASSERT_TRUE(stepUntil(again, [&] { return !lines.lines.empty(); }));
    again.cancel(SIGTERM);
    while (again.step(20)) {
    }
    EXPECT_EQ(again.runs().front().result, BatchResult::Interrupted);
    EXPECT_FALSE(fs::exists(batchRecipePath(folder.plan, item)));
    EXPECT_FALSE(isBatchItemFinished(folder.plan, item, "formula FL FL\n"));
}

}  // namespace
}  // namespace wexlo
