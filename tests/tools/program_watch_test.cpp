/*
 * Checks what passes between a running program and its watch. Percentages are picked out of the
 * program's standard error and handed to the watch, and the interpreter asks the watch whether to
 * stop. Small shell scripts play the program, and RecordingWatch keeps the calls for comparison;
 * it has to be set before run() to receive them.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "text_files.h"
#include "tools/command_interpreter.h"
#include "tools/program_watch.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

// The last percentage wins, and a fraction is cut off, so 12.5% gives 12. The result is -1 when no
// number stands before the sign or the number is above 100, as with 250%.
TEST(LastPercentIn, TakesTheLastPercentageOfAPieceOfOutput) {
    const std::pair<const char*, int> cases[] = {
        {"encoding:  42% (3 of 7 s)", 42},
        {"\rencoding:   5% (0 of 7 s)\rencoding:  10% (1 of 7 s)", 10},
        {"In:12.5% 00:00:01", 12},
        {"100%", 100},
        {"no number here %", -1},
        {"250%", -1},
        {"", -1},
    };
    for (const auto& [text, percent] : cases) EXPECT_EQ(lastPercentIn(text), percent) << text;
}

class RecordingWatch : public ProgramWatch {
public:
    void programStarted(const std::string& program) override { started.push_back(program); }
    void programProgress(int percent) override { percents.push_back(percent); }
    void programEnded() override { ++ended; }
    // With cancelOnProgress set, the first percentage turns the request on, and it stays on
    // because percents is never emptied. Otherwise the cancel flag decides.
    bool cancelRequested() override { return cancelOnProgress ? !percents.empty() : cancel.load(); }

    std::vector<std::string> started;
    std::vector<int> percents;
    int ended = 0;
    bool cancelOnProgress = false;
    std::atomic<bool> cancel{false};
};

class WatchedProgram : public ::testing::Test {
protected:
    // Writes the body as an executable shell script and returns its path unquoted; callers quote
    // it for the command line.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        testing::writeText(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    testing::TempDir dir;
    CommandInterpreter interpreter;
    RecordingWatch watch;
};

// The pauses let each percentage arrive as a piece of its own. Written at once, 10, 50 and 100
// could be read together, and lastPercentIn would report just 100.
TEST_F(WatchedProgram, PercentagesOnStandardErrorReachTheWatch) {
    const std::string program =
        script("enc", "for p in 10 50 100; do printf 'enc: %3d%%\\r' $p >&2; sleep 0.2; done\n");
    interpreter.setWatch(&watch);
    const CommandResult result = interpreter.run(quoted(program));
    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(watch.started, std::vector<std::string>{program});
    EXPECT_EQ(watch.percents, (std::vector<int>{10, 50, 100}));
    EXPECT_EQ(watch.ended, 1);
}

TEST_F(WatchedProgram, CancelStopsTheProgramAndStartsNoOther) {
    // It says it is running with a percentage; Cancel comes then, not at some
    // moment during its start.
    const std::string program = script("slow", "printf 'slow: 1%%\\r' >&2\nsleep 30\n");
    interpreter.setWatch(&watch);
    watch.cancelOnProgress = true;
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = interpreter.run(quoted(program));
    // Ten seconds lie well below the script's sleep of 30, so a run that merely waited for the
    // program would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result.outcome, CommandResult::Outcome::Signalled);
    EXPECT_EQ(result.message, "Cancelled: " + program + " was stopped");

    // The watch still asks to cancel, so the second run must end before programStarted is called
    // and the count stays at one.
    const CommandResult next = interpreter.run(quoted(program));
    EXPECT_EQ(next.outcome, CommandResult::Outcome::NotStarted);
    EXPECT_EQ(watch.started.size(), 1u);
}

// Output without a percentage must neither count as a failure nor replace the script's own exit
// status.
TEST_F(WatchedProgram, ExitStatusIsKeptUnderAWatch) {
    const std::string program = script("fails", "echo oops >&2\nexit 3\n");
    interpreter.setWatch(&watch);
    const CommandResult result = interpreter.run(quoted(program));
    EXPECT_EQ(result.outcome, CommandResult::Outcome::Exited);
    EXPECT_EQ(result.exitStatus, 3);
}

}  // namespace
}  // namespace wexlo
