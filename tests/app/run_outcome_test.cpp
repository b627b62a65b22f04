/*
 * Runs conversions and checks the one cause, the log line and the held-back message box that are
 * left after a failure, and separately the wording made from a failed command. A RunWatch stands
 * between the run and the fixture's log, messages and command runner, so that describeRun can work
 * from what passed through it. Each run test sets state and fields first and then calls run(),
 * while SetUp has already filled in the default formulas and the output path. The last test starts
 * no run and hands finished CommandResults to commandFailureCause.
 */
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/run_outcome.h"
#include "app/run_watch.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

class RunOutcomeTest : public testing::RunFixture {
protected:
    void SetUp() override {
        setDefaultFormulas(state);
        fields.outputPath = dir.file("movie.wav");
    }

    // The watch takes three places in the context, as log, as messages and as command runner, so
    // the lines, boxes and commands of the run all go through it.
    RunOutcome run(CommandRunner& commands) {
        RunWatch watch(log, commands, messages, state);
        RunContext watched{state, fields, watch, watch, watch};
        // Copied before the run, because the run writes derived names into fields and describeRun
        // is to get the paths as the user gave them.
        const WindowFields user = fields;
        const RunReport report = runKeepingUserPaths(watched);
        return describeRun(report, watch, user);
    }

    CommandInterpreter interpreter;
};

// Found missing before the first channel, not at the LFE after five were made.
TEST_F(RunOutcomeTest, SoxNotFoundIsTheCauseWithWhatToDo) {
    fields.stereoInput = dir.file("in.wav");
    testing::writePcm(fields.stereoInput, 2, 44100, 16, {1000, -1000, 2000, -2000});
    state.soxPath = dir.file("no-such-sox");
    const RunOutcome outcome = run(interpreter);
    ASSERT_TRUE(outcome.failed);
    const std::string cause = "Cannot start SoX for the low-pass (~) of LFE': " + state.soxPath +
                              " does not exist; set its path under Config (SOX)";
    EXPECT_EQ(outcome.cause, cause);
    EXPECT_EQ(outcome.text(), cause);
    // The index counts lines from the start of the run and is used on the fixture's own log, so it
    // fits only if the watch passes the lines on to a log that was empty before.
    ASSERT_TRUE(outcome.firstFailureLine);
    EXPECT_EQ(log.lines.at(*outcome.firstFailureLine), cause);
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie_FL.wav")));
    EXPECT_TRUE(messages.errors.empty()) << "the run's own box is held back for the one after it";
}

TEST_F(RunOutcomeTest, AMissingInputIsNamed) {
    fields.stereoInput = dir.file("missing.wav");
    const RunOutcome outcome = run(interpreter);
    ASSERT_TRUE(outcome.failed);
    // The box says what the run's one line says.
    EXPECT_EQ(outcome.cause, "Cannot read " + fields.stereoInput + ": Couldn't open file (No such file or directory)");
    ASSERT_TRUE(outcome.firstFailureLine);
    EXPECT_EQ(log.lines.at(*outcome.firstFailureLine).rfind("Cannot read ", 0), 0u);
}

TEST_F(RunOutcomeTest, NoInputAtAll) {
    const RunOutcome outcome = run(runner);
    ASSERT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.cause, "No input file is set: choose a stereo file, or the FL and FR files");
    // The log keeps its own short wording, while the cause says what the user has to choose.
    EXPECT_EQ(log.lines.at(*outcome.firstFailureLine), "Missing input files(s) !!!");
}

TEST_F(RunOutcomeTest, AFormulaFaultNamesItsChannel) {
    fields.inputFL = dir.file("l.wav");
    fields.inputFR = dir.file("r.wav");
    testing::writePcm(fields.inputFL, 1, 44100, 16, {1000, 2000});
    testing::writePcm(fields.inputFR, 1, 44100, 16, {1000, 2000});
    // An empty LFE formula takes the low-pass out of the run, so SoX plays no part in what fails.
    state.formulaLFE = "";
    state.formulaFC = "(FL+FR";
    const RunOutcome outcome = run(interpreter);
    ASSERT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.cause, "Channel FC: Missing closing parenthesis in the formula (FL+FR");
}

TEST_F(RunOutcomeTest, TheSplitNamesStayOutOfTheUsersFields) {
    fields.stereoInput = dir.file("in.wav");
    testing::writePcm(fields.stereoInput, 2, 44100, 16, {1000, -1000, 2000, -2000});
    state.formulaLFE = "";
    run(interpreter);
    // A plain runConversion leaves the names of the split files in inputFL and inputFR;
    // runKeepingUserPaths has to put back the empty values that stood there.
    EXPECT_EQ(fields.inputFL, "");
    EXPECT_EQ(fields.inputFR, "");
    EXPECT_EQ(fields.stereoInput, dir.file("in.wav"));
    EXPECT_EQ(fields.outFC, dir.file("movie_FC.wav")) << "the derived names stay for the editor and encoders";
}

TEST_F(RunOutcomeTest, AGoodRunHasNothingToTell) {
    fields.stereoInput = dir.file("in.wav");
    testing::writePcm(fields.stereoInput, 2, 44100, 16, {1000, -1000, 2000, -2000});
    state.formulaLFE = "";
    const RunOutcome outcome = run(interpreter);
    EXPECT_FALSE(outcome.failed) << outcome.cause;
}

struct CauseCase {
    const char* name;
    CommandResult result;
    const char* cause;
};

TEST(CommandFailureCause, NamesTheProgramAndItsConfigField) {
    ProjectState state;
    state.soxPath = "sox";
    state.ac3Path1 = "/opt/enc";
    // The errno in the last member decides the wording: ENOENT becomes "not found", EACCES keeps
    // the system's text and adds the Config field. A program that did start and exited with status
    // 2 gets no Config hint.
    const CauseCase cases[] = {
        {"sox missing",
         {CommandResult::Outcome::NotStarted, 0, "Could not start sox: No such file or directory", ENOENT},
         "SoX was not found: set its path under Config (SOX)"},
        {"sox not executable",
         {CommandResult::Outcome::NotStarted, 0, "Could not start sox: Permission denied", EACCES},
         "Could not start sox: Permission denied: check its path under Config (SOX)"},
        {"sox failed", {CommandResult::Outcome::Exited, 2, ""}, "sox ended with exit status 2: see the log above"},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commandFailureCause("\"sox\" \"a.wav\" \"b.wav\" lowpass 120", c.result, state), c.cause);
    }
    // The program is recognised by comparing the quoted start of the command with the paths in
    // state: /opt/enc is ac3Path1, hence AC3 1.
    EXPECT_EQ(commandFailureCause("\"/opt/enc\" /Lf\"a.wav\"",
                                  {CommandResult::Outcome::NotStarted, 0,
                                   "Could not start /opt/enc: No such file or directory", ENOENT},
                                  state),
              "The first AC3 program was not found: set its path under Config (AC3 1)");
}

}  // namespace
}  // namespace wexlo
