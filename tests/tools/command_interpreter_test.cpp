/*
 * Follows a command line from text to finished program. The first tests call the splitting, prefix
 * and quoting functions directly, on tables of lines and the results they must give. The fixture
 * tests then pass whole lines to CommandInterpreter::run, which starts real programs or turns the
 * line down, and they read the outcome, exit status and message from the CommandResult. Files and
 * recorded arguments in a temporary directory show what a program received, or that it never ran.
 */
#include "tools/command_interpreter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_files.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using testing::fileExists;
using testing::RecordingScript;
using testing::TempDir;
using Outcome = CommandResult::Outcome;
using Args = std::vector<std::string>;

// One row of the tables for splitCommandLine and commandArguments; the name goes into the failure
// trace, because the lines themselves are hard to tell apart.
struct SplitCase {
    const char* name;
    std::string line;
    Args expected;
};

// A quote switches quoting on or off without ending the argument, so /Lf"a b.wav" gives the single
// argument /Lfa b.wav, and "" on its own still counts as an empty argument. A backslash does not
// escape a quote: in "C:\dir\" the last quote closes the value and the backslash stays in it.
TEST(SplitCommandLine, SplitsLikeTheWindowsCommandLine) {
    const SplitCase cases[] = {
        {"plain words", "a b c", {"a", "b", "c"}},
        {"runs of blanks and tabs at both ends", "  a \t b  ", {"a", "b"}},
        {"empty line", "", {}},
        {"blanks only", "   ", {}},
        {"quoted value keeps its blanks", "\"a b\" c", {"a b", "c"}},
        {"quote inside an argument", "/Lf\"a b.wav\"", {"/Lfa b.wav"}},
        {"empty quoted arguments", "\"\" x \"\"", {"", "x", ""}},
        {"trailing blank after a quoted program", "\"/usr/bin/editor\" ", {"/usr/bin/editor"}},
        {"empty program then blank", "\"\" ", {""}},
        {"backslash is an ordinary character", "\"C:\\dir\\\" x\\y", {"C:\\dir\\", "x\\y"}},
        {"open quote runs to the end", "a \"b c", {"a", "b c"}},
        {"shell characters inside quotes", "\"a;b&c|d$(e)`f`<g>^h\"", {"a;b&c|d$(e)`f`<g>^h"}},
        {"low-pass line",
         "\"sox\" \"/a b/in.wav\" \"/o/out.wav\" lowpass \"120\"",
         {"sox", "/a b/in.wav", "/o/out.wav", "lowpass", "120"}},
        {"first encoder line",
         "\"/opt/enc 1\" /Lf\"/o d/m_FL.wav\" /Rf\"/o d/m_FR.wav\" /C\"/o d/m_FC.wav\" /Ls\"/o d/m_SL.wav\" "
         "/Rs\"/o d/m_SR.wav\" /Fx \"/o d/m_LFE.wav\" /o\"/o d/m.ac3\"",
         {"/opt/enc 1", "/Lf/o d/m_FL.wav", "/Rf/o d/m_FR.wav", "/C/o d/m_FC.wav", "/Ls/o d/m_SL.wav",
          "/Rs/o d/m_SR.wav", "/Fx", "/o d/m_LFE.wav", "/o/o d/m.ac3"}},
        {"second encoder line",
         "\"/opt/enc2\" -core( -input \"/o d/m.mux\" -output \"/o d/m.ac3\"  ) -ac3enc( -b 448 -6ch -intel )",
         {"/opt/enc2", "-core(", "-input", "/o d/m.mux", "-output", "/o d/m.ac3", ")", "-ac3enc(", "-b", "448", "-6ch",
          "-intel", ")"}},
        {"clean-up line", "cmd.exe /c del \"/o d/$temp_*.wav\"", {"cmd.exe", "/c", "del", "/o d/$temp_*.wav"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitCommandLine(c.line), c.expected);
    }
}

// The prefix is matched in either case and dropped with the blanks around it. Whether cmd.exe was
// quoted has to be seen in the raw line: after splitting, "cmd.exe" /c x and cmd.exe /c x give the
// same three arguments, yet the quoted form must keep them all.
TEST(CommandArguments, DropsALeadingCmdExeSlashC) {
    const SplitCase cases[] = {
        {"prefix", "cmd.exe /c del \"/o/x.wav\"", {"del", "/o/x.wav"}},
        {"prefix in capitals, extra blanks", "CMD.EXE   /C  ren \"a\" \"b\"", {"ren", "a", "b"}},
        {"prefix before a quoted program", "cmd.exe /c \"sox\" \"in\"", {"sox", "in"}},
        {"prefix alone", "cmd.exe /c ", {}},
        {"no prefix", "\"sox\" \"in\"", {"sox", "in"}},
        {"cmd.exe without /c is a program", "cmd.exe x", {"cmd.exe", "x"}},
        {"quoted cmd.exe is a program", "\"cmd.exe\" /c x", {"cmd.exe", "/c", "x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commandArguments(c.line), c.expected);
    }
}

// Stricter than splitCommandLine, which lets an open quote run to the end of the line. An even
// number of quotes is not enough either: "editor" "a"b"c" has six and is refused, because text
// follows a closing quote where a blank or the end of the line should be.
TEST(QuotesDelimitValues, AcceptsQuotedValuesAndRefusesQuotesInsideThem) {
    const struct {
        const char* name;
        std::string line;
        bool expected;
    } cases[] = {
        {"no quotes", "a b", true},
        {"low-pass line", "\"sox\" \"/a b/in.wav\" \"/o/out.wav\" lowpass \"120\"", true},
        {"switch directly before a value", "\"enc\" /Lf\"a\" /Fx \"b\" /o\"c\"", true},
        {"empty values", "\"\" \"\"", true},
        {"editor without a file", "\"editor\" ", true},
        {"odd number of quotes", "\"sox\" \"a\"b\"", false},
        {"quote in the middle of a value", "\"editor\" \"a\"b\"c\"", false},
        {"doubled quote inside a value", "\"editor\" \"a\"\"b\"", false},
        {"value left open", "\"editor\" \"a", false},
        {"text after a switch value", "/Lf\"a\"x\"\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotesDelimitValues(c.line), c.expected);
    }
}

TEST(Quoting, EnclosesValuesAndFlagsDoubleQuotes) {
    EXPECT_EQ(quoted("/a b/c.wav"), "\"/a b/c.wav\"");
    EXPECT_EQ(quoted(""), "\"\"");
    // The string type makes argument-dependent lookup find std::quoted as well, and its overload
    // for a non-const string binds more closely than a const reference does. Its result is a
    // stream manipulator, not a string to compare.
    std::string mutableValue = "a b";  // std::quoted must not be the one chosen
    EXPECT_EQ(quoted(mutableValue), "\"a b\"");
    EXPECT_TRUE(quotable("/a b/$(x);&|`.wav"));
    EXPECT_TRUE(quotable(""));
    EXPECT_FALSE(quotable("a\"b"));
    // The text for the log must contain the offending value itself, so that the user can find it.
    EXPECT_NE(unquotableText("a\"b").find("a\"b"), std::string::npos);
}

// Each test gets its own directory and an interpreter without a watch or cancel token, so no file
// or state carries over from another test.
class InterpreterRun : public ::testing::Test {
protected:
    TempDir dir;
    CommandInterpreter interpreter;
};

// The quotes keep "exit 3" together as the one argument that sh expects after -c. A program that
// ran to its end counts as Exited whatever its status; succeeded() tells whether it did its work.
TEST_F(InterpreterRun, ReportsTheExitStatus) {
    CommandResult result = interpreter.run("\"/bin/sh\" -c \"exit 3\"");
    EXPECT_EQ(result.outcome, Outcome::Exited);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.message, "/bin/sh ended with exit status 3");
}

TEST_F(InterpreterRun, LooksUpABareNameOnThePath) {
    CommandResult result = interpreter.run("sh -c \"exit 0\"");
    EXPECT_EQ(result.outcome, Outcome::Exited);
    EXPECT_TRUE(result.succeeded());
}

// The started shell replaces $$ with its own process id and so kills itself. Under Signalled,
// exitStatus holds the signal number, here 9, so a caller has to look at the outcome before
// reading it as an exit code.
TEST_F(InterpreterRun, ReportsTheSignalThatEndedTheProgram) {
    CommandResult result = interpreter.run("\"/bin/sh\" -c \"kill -9 $$\"");
    EXPECT_EQ(result.outcome, Outcome::Signalled);
    EXPECT_EQ(result.exitStatus, 9);
    EXPECT_FALSE(result.succeeded());
}

// NotStarted covers two situations. When the system could not find the program, systemError keeps
// ENOENT and the message carries its text; when the line names no program at all, systemError
// stays 0. The line "cmd.exe /c" belongs to the second group, since nothing is left once the
// prefix is dropped.
TEST_F(InterpreterRun, ReportsAProgramThatCannotStart) {
    const std::string missing = dir.file("no such program");
    const struct {
        const char* name;
        std::string line;
        std::string messagePart;
        int systemError;  // what the run's watch tells "not found" by
    } cases[] = {
        {"missing path", quoted(missing) + " \"x\"", missing + ": " + std::strerror(ENOENT), ENOENT},
        {"bare name not on the path", "wexlo-no-such-program x", std::strerror(ENOENT), ENOENT},
        {"empty program path", "\"\" \"x\"", "no program path", 0},
        {"empty line", "", "empty", 0},
        {"prefix and nothing else", "cmd.exe /c", "empty", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult result = interpreter.run(c.line);
        EXPECT_EQ(result.outcome, Outcome::NotStarted);
        EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
        EXPECT_EQ(result.systemError, c.systemError);
    }
}

// The execvp family passes a file without a recognised format on to /bin/sh, which would run the
// touch command and leave the file "ran" behind. Its absence shows that no such fallback took
// place.
TEST_F(InterpreterRun, NeverHandsAFileToAShell) {
    // Executable, but without a #! line: a shell would run it, exec refuses it.
    const std::string script = dir.file("noshebang");
    testing::writeExecutable(script, "touch '" + dir.file("ran") + "'\n");
    CommandResult result = interpreter.run(quoted(script));
    EXPECT_EQ(result.outcome, Outcome::NotStarted);
    EXPECT_FALSE(fileExists(dir.file("ran")));
}

// The three lines have an odd number of quotes, an even number with one inside a value, and a
// quote in the operand of del, so the check has to come before both programs and built-in
// commands.
TEST_F(InterpreterRun, RefusesALineWithAQuoteInsideAValue) {
    RecordingScript script(dir, "record");
    for (const std::string& line : {quoted(script.path) + " \"a\"b\"", quoted(script.path) + " \"a\"b\"c\"",
                                    "cmd.exe /c del \"" + dir.file("x\"y") + "\""}) {
        SCOPED_TRACE(line);
        CommandResult result = interpreter.run(line);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_NE(result.message.find("double quote"), std::string::npos) << result.message;
    }
    // Checked once after the loop, as a single run by either of the first two lines would have
    // left a record.
    EXPECT_FALSE(script.ran());
}

// Every way of starting a second command touches a file with its own number: 1 for $(), 2 for ;, 3
// for &, 4 for | and 5 for backquotes. A file that appears therefore tells which character was
// interpreted. The cmd.exe prefix is there to show that it brings in no shell.
TEST_F(InterpreterRun, PassesShellCharactersAsOnePlainArgument) {
    RecordingScript script(dir, "record");
    const std::string pwned = dir.file("pwned");
    const std::string hostile = dir.file("take $(touch " + pwned + "1) ; touch " + pwned + "2 & touch " + pwned +
                                         "3 | touch " + pwned + "4 `touch " + pwned + "5` > x < y ^ %PATH%.wav");
    CommandResult result =
        interpreter.run("cmd.exe /c " + quoted(script.path) + " " + quoted(hostile) + " /Lf" + quoted(hostile));
    ASSERT_TRUE(result.succeeded()) << result.message;
    // The value arrives unchanged both as an argument of its own and joined to its switch, where
    // /Lf and the quoted text form one argument.
    EXPECT_EQ(script.arguments(), (Args{hostile, "/Lf" + hostile}));
    for (const char* n : {"1", "2", "3", "4", "5"}) EXPECT_FALSE(fileExists(pwned + n)) << n;
    EXPECT_FALSE(fileExists("pwned"));
}

// The program must see -R -D in place of the caller's SOX_OPTS, since options from the user's
// environment could change the sound; SoX then repeats its random numbers and adds no dither.
// Other variables still have to reach it, which WEXLO_PASSED shows.
TEST_F(InterpreterRun, SetsSoxOptsOfItsOwnForRepeatableRuns) {
    const std::string record = dir.file("env");
    const std::string script = dir.file("env.sh");
    testing::writeExecutable(
        script, "#!/bin/sh\nprintf '%s\\n' \"${SOX_OPTS-unset}\" \"${WEXLO_PASSED-unset}\" > '" + record + "'\n");
    setenv("SOX_OPTS", "--buffer 1", 1);
    setenv("WEXLO_PASSED", "kept", 1);
    CommandResult result = interpreter.run(quoted(script));
    // Both variables are removed before the first assertion, because ASSERT_TRUE leaves the test
    // at once and would otherwise let them reach later tests in the same process.
    unsetenv("SOX_OPTS");
    unsetenv("WEXLO_PASSED");
    ASSERT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(testing::readFile(record), "-R -D\nkept\n");
}

// The quotes make "del" a program to look up on the PATH, where this test expects none of that
// name, so the run ends as NotStarted and the file stays.
TEST_F(InterpreterRun, RunsAQuotedBuiltinNameAsAProgram) {
    // Program paths are always quoted, so a configured program "del" must not delete.
    const std::string keep = dir.file("keep.wav");
    testing::writeFile(keep, "x");
    CommandResult result = interpreter.run("\"del\" " + quoted(keep));
    EXPECT_EQ(result.outcome, Outcome::NotStarted);
    EXPECT_TRUE(fileExists(keep));
}

}  // namespace
}  // namespace wexlo
