// The wave editor's command line, run on a channel file.

#include "tools/editor_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "test_files.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using testing::RecordingScript;
using Lines = std::vector<std::string>;

using EditorCommand = testing::CommandFixture;

// The same line has to appear in the state and in the log, quotes included, while the program
// receives the bare path. The blank in the script's name makes the run depend on the quoting of
// the program path too.
TEST_F(EditorCommand, EditorGetsTheChannelFile) {
    RecordingScript editor(dir, "wave editor");
    state.editPath = editor.path;

    EXPECT_TRUE(editChannelFile(context, fields.outLFE));

    const std::string line = "\"" + editor.path + "\" \"" + fields.outLFE + "\"";
    EXPECT_EQ(state.commandLine, line);
    EXPECT_EQ(log.lines, Lines{line});
    EXPECT_EQ(editor.arguments(), Lines{fields.outLFE});
}

// With the fields reset there is no channel file, so the line ends after the program and one
// blank. Splitting drops that blank: the editor gets no argument at all, not an empty one, and no
// file error is shown.
TEST_F(EditorCommand, EditorBeforeAnyRunStartsWithoutAFileArgument) {
    RecordingScript editor(dir, "wave editor");
    state.editPath = editor.path;
    fields = WindowFields{};

    EXPECT_TRUE(editChannelFile(context, fields.outFL));

    const std::string line = "\"" + editor.path + "\" ";
    EXPECT_EQ(state.commandLine, line);
    EXPECT_EQ(log.lines, Lines{line});
    EXPECT_EQ(editor.arguments(), Lines{});
    EXPECT_TRUE(messages.fileErrors.empty());
}

// A failed start and a non-zero exit both return false and log two lines, the command first and
// the reason second. An empty editor path is still written as "" so that the logged line keeps its
// shape.
TEST_F(EditorCommand, EditorFailureGetsALineAfterTheCommandLine) {
    RecordingScript failing(dir, "failing editor", 3);
    const std::string missing = dir.file("no editor");
    const struct {
        const char* name;
        std::string editPath;
        std::string failureLine;
    } cases[] = {
        {"empty path", "", "Could not start the program: no program path was given"},
        {"missing program", missing, "Could not start " + missing + ": " + std::strerror(ENOENT)},
        {"non-zero exit", failing.path, failing.path + " ended with exit status 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all rows, so lines from the row before would otherwise add to
        // the expected two.
        log.lines.clear();
        state.editPath = c.editPath;
        EXPECT_FALSE(editChannelFile(context, fields.outFL));
        EXPECT_EQ(log.lines, (Lines{"\"" + c.editPath + "\" \"" + fields.outFL + "\"", c.failureLine}));
    }
}

// The value is checked before the command is logged or run, so the log holds just the explanation
// and no command line.
TEST_F(EditorCommand, ValueWithADoubleQuoteIsRefusedAndNotRun) {
    RecordingScript program(dir, "program");
    state.editPath = program.path;
    const std::string bad = outDir + "/say \"hi\".wav";

    EXPECT_FALSE(editChannelFile(context, bad));

    EXPECT_EQ(log.lines, Lines{unquotableText(bad)});
    EXPECT_FALSE(program.ran());
}

}  // namespace
}  // namespace wexlo
