/*
 * Checks which lines runAndLog writes around a run, and in what order. The fixture's runner
 * returns a prepared CommandResult and keeps the lines it was given, so each outcome can be tried
 * without starting a program. The last test covers allQuotable, which checks values for double
 * quotes and logs the one it refuses.
 */
#include "tools/run_logged.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorders.h"
#include "run_fixture.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using testing::RecordingLog;
using testing::RecordingRunner;
using testing::ScriptedMessages;
using Outcome = CommandResult::Outcome;
using Lines = std::vector<std::string>;

class RunAndLog : public testing::RunFixture {};

// A failure adds a second line: the result's own message if it has one, otherwise a text made from
// the outcome and the program's name, found behind the cmd.exe prefix. A success logs the command
// alone, even when it carries a message.
TEST_F(RunAndLog, LogsTheLineAndThenHowItFailed) {
    const std::string line = "cmd.exe /c \"/usr/bin/sox\" \"in\" \"out\" lowpass \"120\"";
    const struct {
        const char* name;
        CommandResult result;
        Lines expected;
    } cases[] = {
        {"success", {Outcome::Exited, 0, "No file matches x"}, {line}},
        {"exit status", {Outcome::Exited, 2, ""}, {line, "/usr/bin/sox ended with exit status 2"}},
        {"signal", {Outcome::Signalled, 9, ""}, {line, "/usr/bin/sox was ended by signal 9"}},
        {"not started", {Outcome::NotStarted, 0, ""}, {line, "Could not start /usr/bin/sox"}},
        {"refused", {Outcome::Refused, 0, ""}, {line, "Refused to run the command"}},
        {"own message wins",
         {Outcome::Exited, 1, "Could not delete x: Permission denied"},
         {line, "Could not delete x: Permission denied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        runner.result = c.result;
        const CommandResult result = runAndLog(context, line);
        EXPECT_EQ(result.outcome, c.result.outcome);
        EXPECT_EQ(log.lines, c.expected);
    }
    // The runner got the line once for each of the six cases, with its prefix and quotes
    // untouched.
    EXPECT_EQ(runner.lines, Lines(6, line));
}

// The callback stands for the time the program is running, and the log must still be empty then.
TEST_F(RunAndLog, LogsTheLineOnlyAfterTheProgramEnded) {
    runner.onRun = [this](const std::string&) {
        EXPECT_TRUE(log.lines.empty());
        return CommandResult{Outcome::Exited, 0, {}};
    };
    runAndLog(context, "\"editor\" ");
    EXPECT_EQ(log.lines, Lines{"\"editor\" "});
}

// Checking stops at the first bad value, so c"d is not logged. Empty values and shell characters
// pass.
TEST(AllQuotable, LogsTheFirstValueWithADoubleQuote) {
    RecordingLog log;
    EXPECT_TRUE(allQuotable(log, {"/a b/c.wav", "", "$(x);&|`"}));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(allQuotable(log, {"ok", "a\"b", "c\"d"}));
    EXPECT_EQ(log.lines, Lines{unquotableText("a\"b")});
}

}  // namespace
}  // namespace wexlo
