// A low-pass whose SoX gets its samples through streams tells the window why
// it failed, as one that reads files does.

#include <gtest/gtest.h>

#include "app/run_watch.h"
#include "ops/low_pass.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

class RunWatchStreams : public testing::RunFixture {
protected:
    CommandInterpreter interpreter;
};

TEST_F(RunWatchStreams, AStreamedSoxThatFailsIsTheCauseWithWhatToDo) {
    testing::writePcm(dir.file("in.wav"), 1, 8000, 16, {1000, -1000, 2000, -2000});
    state.soxPath = dir.file("no-such-sox");
    for (LowPassRoute route : {LowPassRoute::Files, LowPassRoute::Streams}) {
        SCOPED_TRACE(route == LowPassRoute::Files ? "files" : "streams");
        log.lines.clear();
        RunWatch fresh(log, interpreter, messages, state);
        RunContext watched{state, fields, fresh, fresh, fresh};
        EXPECT_FALSE(LowPassWave(watched, dir.file("in.wav"), dir.file("out.wav"), "120", route));
        EXPECT_EQ(fresh.causes(), std::vector<std::string>{"SoX was not found: set its path under Config (SOX)"});
        ASSERT_TRUE(fresh.firstFailureLine());
        EXPECT_EQ(log.lines.at(*fresh.firstFailureLine()), state.commandLine);
    }
}

}  // namespace
}  // namespace wexlo
