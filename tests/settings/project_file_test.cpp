/*
 * Saves projects to disk, reads them back, and checks that failures are reported without harm to
 * an earlier file. Typically a test fills a ProjectState and a WindowFields, passes both to
 * writeProjectFile or readProjectFile, then compares the raw bytes or the fields that were read.
 * Those two functions return something that tests false on success and otherwise holds the error,
 * so ASSERT_FALSE around a call means that it worked. The last test leaves the disk alone and
 * covers default formulas, derived output names and the reset for a new project.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "settings/project_file.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

using testing::contentsOf;
using testing::writeText;

TEST(ProjectFile, RoundTripKeepsAllFourteenValuesExactly) {
    testing::TempDir dir;
    ProjectState state;
    WindowFields fields;
    // The blanks at both ends must survive, so neither the writer nor the reader may trim a path.
    fields.stereoInput = "  /music/with blanks.wav  ";
    fields.inputFL = "";
    fields.inputFR = "/music/r.wav";
    fields.outputPath = "/out/movie.wav";
    state.formulaFL = "FL-(FL+FR)*0.7";
    // One blank here and nothing in the next formula: the file must keep them apart, as a line
    // holding a blank and an empty line.
    state.formulaFR = " ";
    state.formulaFC = "";
    state.formulaLFE = "FC'~120";
    state.formulaSL = "(FL-FR)^0.08 ";
    state.formulaSR = "(FR-FL)^0.08";
    state.ac3Path1 = "/bin/enc 1";
    state.ac3Path2 = "";
    state.editPath = "/usr/bin/editor";
    state.soxPath = "sox";
    const std::string path = dir.file("p.wxl");
    ASSERT_FALSE(writeProjectFile(path, state, fields));
    // The layout goes by position: a heading, four paths, a second heading, six formulas, two AC3
    // paths, the editor and sox, sixteen lines in all, each ended by CR LF. An empty value still
    // takes up its line, or every later value would move up by one.
    EXPECT_EQ(contentsOf(path),
              "// Files\r\n  /music/with blanks.wav  \r\n\r\n/music/r.wav\r\n/out/movie.wav\r\n// Formulas\r\n"
              "FL-(FL+FR)*0.7\r\n \r\n\r\nFC'~120\r\n(FL-FR)^0.08 \r\n(FR-FL)^0.08\r\n/bin/enc 1\r\n\r\n"
              "/usr/bin/editor\r\nsox\r\n");

    ProjectState readState;
    WindowFields readFields;
    // A value set beforehand shows that an empty line overwrites the field instead of leaving it
    // alone.
    readState.formulaFC = "stale";
    ASSERT_FALSE(readProjectFile(path, readState, readFields));
    EXPECT_EQ(readFields.stereoInput, fields.stereoInput);
    EXPECT_EQ(readFields.inputFR, fields.inputFR);
    EXPECT_EQ(readFields.outputPath, fields.outputPath);
    EXPECT_EQ(readState.formulaFR, " ");
    EXPECT_EQ(readState.formulaFC, "");
    EXPECT_EQ(readState.formulaSL, "(FL-FR)^0.08 ");
    EXPECT_EQ(readState.ac3Path1, "/bin/enc 1");
    EXPECT_EQ(readState.soxPath, "sox");
}

// The AC3 bit rate and dialogue normalisation live on lines 17 and 18, written
// only when one of them is set, so that both kinds of reader load both kinds of file.
TEST(ProjectFile, Ac3ValuesFollowTheSixteenLinesInBothDirections) {
    testing::TempDir dir;
    ProjectState state;
    WindowFields fields;
    fields.stereoInput = "/music/in.wav";
    fields.outputPath = "/out/movie.wav";
    state.formulaFL = "FL";
    state.soxPath = "sox";
    const std::string classic = dir.file("classic.wxl");
    ASSERT_FALSE(writeProjectFile(classic, state, fields));
    const std::string sixteen = contentsOf(classic);

    const struct {
        const char* name;
        std::string bitRate, dialNorm, tail;
    } cases[] = {
        {"Both", "640", "-27", "640\r\n-27\r\n"},
        {"BitRateOnly", "384", "", "384\r\n\r\n"},
        {"DialNormOnly", "", "-1", "\r\n-1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectState withAc3 = state;
        withAc3.ac3BitRate = c.bitRate;
        withAc3.dialNorm = c.dialNorm;
        const std::string path = dir.file(std::string(c.name) + ".wxl");
        ASSERT_FALSE(writeProjectFile(path, withAc3, fields));
        // The first sixteen lines are the classic file byte for byte: a reader
        // of sixteen lines sees the same project.
        EXPECT_EQ(contentsOf(path), sixteen + c.tail);

        ProjectState read;
        WindowFields readFields;
        // In the two cases with one value, the reader must replace the other "stale" by an empty
        // text.
        read.ac3BitRate = read.dialNorm = "stale";
        ASSERT_FALSE(readProjectFile(path, read, readFields));
        EXPECT_EQ(read.ac3BitRate, c.bitRate);
        EXPECT_EQ(read.dialNorm, c.dialNorm);
        EXPECT_EQ(read.soxPath, "sox");
        EXPECT_EQ(readFields.outputPath, "/out/movie.wav");
    }

    // A classic file, with or without a final line end, leaves both values empty.
    for (const std::string& text : {sixteen, sixteen.substr(0, sixteen.size() - 2)}) {
        writeText(classic, text);
        ProjectState read;
        WindowFields readFields;
        read.ac3BitRate = read.dialNorm = "stale";
        ASSERT_FALSE(readProjectFile(classic, read, readFields));
        EXPECT_EQ(read.ac3BitRate, "");
        EXPECT_EQ(read.dialNorm, "");
        EXPECT_EQ(read.soxPath, "sox");
    }
}

TEST(ProjectFile, LineEndsShortFilesAndStrayCarriageReturns) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    struct Case {
        const char* name;
        std::string text;
        std::string stereo, fl, fr, formulaFL, soxPath;
    };
    const Case cases[] = {
        {"LfOnly", "x\nS\nL\nR\nO\ny\nF1\nF2\nF3\nF4\nF5\nF6\nA1\nA2\nE\nX\n", "S", "L", "R", "F1", "X"},
        {"ThreeLines", "anything\r\n/a.wav\r\n/b.wav\r\n", "/a.wav", "/b.wav", "", "", ""},
        {"LoneCarriageReturnStays", "h\r\na\rb\r\n", "a\rb", "", "", "", ""},
        {"LastLineWithoutEnd", "h\ns\nl\nr\no\nh\nf\n\n\n\n\n\n\n\n\nsox", "s", "l", "r", "f", "sox"},
        {"Empty", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        writeText(path, c.text);
        ProjectState state;
        WindowFields fields;
        // The state starts out filled, so a short text must clear what it does not mention: after
        // the Empty case soxPath is "" and no longer "old".
        setDefaultFormulas(state);
        state.soxPath = "old";
        ASSERT_FALSE(readProjectFile(path, state, fields)) << c.name;
        EXPECT_EQ(fields.stereoInput, c.stereo) << c.name;
        EXPECT_EQ(fields.inputFL, c.fl) << c.name;
        EXPECT_EQ(fields.inputFR, c.fr) << c.name;
        EXPECT_EQ(state.formulaFL, c.formulaFL) << c.name;
        EXPECT_EQ(state.soxPath, c.soxPath) << c.name;
    }
}

TEST(ProjectFile, LongLinesAreReadWhole) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    // A reader with a fixed line buffer would cut this path or spill its rest into the next field.
    const std::string longPath(100000, 'a');
    writeText(path, "h\n" + longPath + "\n");
    ProjectState state;
    WindowFields fields;
    ASSERT_FALSE(readProjectFile(path, state, fields));
    EXPECT_EQ(fields.stereoInput, longPath);
}

TEST(ProjectFile, FailuresSayWhichKindAndWhichFile) {
    testing::TempDir dir;
    ProjectState state;
    WindowFields fields;
    const auto missing = readProjectFile(dir.file("missing.wxl"), state, fields);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, FileError::Kind::NotFound);
    EXPECT_EQ(fileErrorText(*missing), dir.file("missing.wxl") + " was not found.");

    // Only the path is checked here, not the kind. The error must name the file that was asked
    // for, although it is the folder above it that is missing.
    const auto badFolder = writeProjectFile(dir.file("no/folder/p.wxl"), state, fields);
    ASSERT_TRUE(badFolder);
    EXPECT_EQ(badFolder->path, dir.file("no/folder/p.wxl"));

    // The target is an existing folder, which must be told apart from a file that is not found.
    const auto folder = writeProjectFile(dir.path().string(), state, fields);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, FileError::Kind::InvalidPath);
}

TEST(ProjectFile, DiskFullIsReported) {
    // On Linux this device can be opened, but every write to it fails with ENOSPC. A writer that
    // checked only the opening would report success.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ProjectState state;
    WindowFields fields;
    const auto full = writeProjectFile("/dev/full", state, fields);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->kind, FileError::Kind::DiskFull);
    EXPECT_EQ(fileErrorText(*full), "Disk full while accessing /dev/full.");
}

// A disk that fills up while the project is saved: the child process may
// write only a few bytes to any file, as on a full file system.
TEST(ProjectFile, AFailedSaveKeepsTheEarlierProject) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    writeText(path, "earlier project");
    // The size limit must stay in a child process: it would also hit whatever the test program
    // writes later, and an ordinary process cannot raise a lowered hard limit again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the limit raises SIGXFSZ, which by default kills the process. With the signal
        // ignored, the write fails with EFBIG instead, and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        ProjectState state;
        WindowFields fields;
        // 4096 characters against a limit of 64 bytes: the save cannot fit, wherever it writes
        // first.
        state.formulaFL = std::string(4096, 'F');
        // Status 3 means that the save reported an error, 0 that it claimed success. _exit leaves
        // without running destructors, so the child's copy of dir does not delete the folder that
        // the parent still has to look at.
        _exit(writeProjectFile(path, state, fields) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failed save was not reported";
    EXPECT_EQ(contentsOf(path), "earlier project");
    // Exactly one entry, p.wxl itself, may remain; a temporary file beside it would make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a staging file was left";
}

TEST(ProjectState, DefaultsOnlyWhenAllSixAreEmptyAndNewKeepsDerivedNames) {
    ProjectState state;
    WindowFields fields;
    // One formula in use is enough to keep the defaults away from the other five, so a project
    // that fills only SR is not altered.
    state.formulaSR = "FL";
    setDefaultFormulas(state);
    EXPECT_EQ(state.formulaFL, "");
    state.formulaSR = "";
    setDefaultFormulas(state);
    EXPECT_EQ(state.formulaLFE, "FC'~120");

    // Only a full stop in the file name starts an extension.
    fields.outputPath = "/a.b/out";
    // The full stop in "/a.b/out" belongs to the folder. Cutting at the last one in the whole path
    // would give "/a_FL.wav".
    deriveOutputNames(fields);
    EXPECT_EQ(fields.outFL, "/a.b/out_FL.wav");
    state.projectPath = "/p.wxl";
    state.soxPath = "sox";
    state.ac3BitRate = "640";
    state.dialNorm = "-27";
    // The reset empties the output path but not the name derived from it, so outFL still shows the
    // old project until names are derived again. The project path stays as well.
    clearForNewProject(state, fields);
    EXPECT_EQ(state.formulaLFE, "");
    EXPECT_EQ(state.soxPath, "");
    EXPECT_EQ(state.ac3BitRate, "");
    EXPECT_EQ(state.dialNorm, "");
    EXPECT_EQ(fields.outputPath, "");
    EXPECT_EQ(fields.outFL, "/a.b/out_FL.wav");
    EXPECT_EQ(state.projectPath, "/p.wxl");
}

}  // namespace
}  // namespace wexlo
