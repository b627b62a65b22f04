/*
 * Tests how the project and settings commands move values between a text file, the ProjectState
 * and the WindowFields. Dialogs are scripted: a test queues answers in messages, where nullopt
 * stands for cancel, runs the command, then looks at the recorded requests and file errors. Much
 * turns on projectPath, which decides whether a save asks for a name or overwrites at once. The
 * settings tests reuse the fixture but run inside its temporary folder.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "recorders.h"
#include "settings/project_commands.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

using testing::contentsOf;
using testing::writeText;

// Values are found by position, not by key: four paths after the first heading, then six formulas
// and four programs after the second. So the fourth formula line, FC'~100, lands in formulaLFE and
// the last line in soxPath. Lines end in CR LF.
const std::string kSample =
    "// Files\r\n/in/st.wav\r\n/in/l.wav\r\n/in/r.wav\r\n/out/movie.wav\r\n// Formulas\r\n"
    "FL\r\nFR\r\nFL+FR\r\nFC'~100\r\nFL^0.1\r\nFR^0.1\r\n/bin/a1\r\n/bin/a2\r\n/bin/ed\r\nsox\r\n";

// The same layout with nothing filled in: both headings and all 14 value lines are still written.
const std::string kEmptyProject = "// Files\r\n\r\n\r\n\r\n\r\n// Formulas\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

class ProjectCommands : public ::testing::Test {
protected:
    testing::TempDir dir;
    ProjectState state;
    WindowFields fields;
    testing::ScriptedMessages messages;
};

TEST_F(ProjectCommands, OpenAsksForAWxlFileAndReadsIt) {
    const std::string path = dir.file("p.wxl");
    writeText(path, kSample);
    messages.openAnswers.push_back(path);
    openProject(state, fields, messages);
    ASSERT_EQ(messages.openRequests.size(), 1u);
    EXPECT_EQ(messages.openRequests[0].initialName, "*.wxl");
    EXPECT_EQ(messages.openRequests[0].defaultExtension, "wxl");
    EXPECT_EQ(state.projectPath, path);
    EXPECT_EQ(fields.stereoInput, "/in/st.wav");
    EXPECT_EQ(fields.outputPath, "/out/movie.wav");
    EXPECT_EQ(state.formulaLFE, "FC'~100");
    EXPECT_EQ(state.soxPath, "sox");
    EXPECT_TRUE(messages.fileErrors.empty());
}

TEST_F(ProjectCommands, CancelledOpenForgetsTheProjectSoTheNextSaveAsks) {
    state.projectPath = dir.file("old.wxl");
    state.formulaFL = "kept";
    messages.openAnswers.push_back(std::nullopt);
    openProject(state, fields, messages);
    // Cancelling clears the path but not the formula already loaded. The save that follows
    // therefore has to ask, and cancelling that too means old.wxl is never written.
    EXPECT_EQ(state.projectPath, "");
    EXPECT_EQ(state.formulaFL, "kept");

    messages.saveAnswers.push_back(std::nullopt);
    saveProject(state, fields, messages);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.wxl")));
}

TEST_F(ProjectCommands, OpenOfAMissingFileReportsItAndKeepsTheChosenPath) {
    const std::string path = dir.file("missing.wxl");
    messages.openAnswers.push_back(path);
    openProject(state, fields, messages);
    ASSERT_EQ(messages.fileErrors.size(), 1u);
    EXPECT_EQ(messages.fileErrors[0].kind, FileError::Kind::NotFound);
    EXPECT_EQ(fileErrorText(messages.fileErrors[0]), path + " was not found.");
    // The path is kept although nothing was read, so a later save would go to this name without
    // asking.
    EXPECT_EQ(state.projectPath, path);
}

TEST_F(ProjectCommands, SaveAsksOnceThenOverwritesWithoutAsking) {
    const std::string path = dir.file("p.wxl");
    fields.outputPath = "/out/first.wav";
    messages.saveAnswers.push_back(path);
    saveProject(state, fields, messages);
    ASSERT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_EQ(messages.saveRequests[0].initialName, "*.wxl");
    EXPECT_EQ(messages.saveRequests[0].defaultExtension, "wxl");
    EXPECT_EQ(state.projectPath, path);

    fields.outputPath = "/out/second.wav";
    // No second answer is queued: with projectPath set, this save must not open a dialog.
    saveProject(state, fields, messages);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_NE(contentsOf(path).find("/out/second.wav\r\n"), std::string::npos);
}

TEST_F(ProjectCommands, CancelledSaveWritesNothing) {
    messages.saveAnswers.push_back(std::nullopt);
    saveProject(state, fields, messages);
    EXPECT_EQ(state.projectPath, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ProjectCommands, SaveAsForgetsTheProjectAndAsksForANewName) {
    const std::string oldPath = dir.file("old.wxl");
    const std::string newPath = dir.file("new.wxl");
    writeText(oldPath, kSample);
    state.projectPath = oldPath;
    messages.saveAnswers.push_back(newPath);
    saveProjectAs(state, fields, messages);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_EQ(state.projectPath, newPath);
    // The old file must keep its contents. The new one has only empty values because state and
    // fields were never filled from the old one.
    EXPECT_EQ(contentsOf(oldPath), kSample);
    EXPECT_EQ(contentsOf(newPath), kEmptyProject);
}

TEST_F(ProjectCommands, CancelledSaveAsLeavesNoProject) {
    state.projectPath = dir.file("old.wxl");
    messages.saveAnswers.push_back(std::nullopt);
    saveProjectAs(state, fields, messages);
    EXPECT_EQ(state.projectPath, "");
}

TEST_F(ProjectCommands, NewThenSaveOverwritesTheOpenProjectWithEmptyValues) {
    const std::string path = dir.file("p.wxl");
    writeText(path, kSample);
    messages.openAnswers.push_back(path);
    openProject(state, fields, messages);
    fields.outFL = "/out/movie_FL.wav";

    // New clears the values but keeps projectPath and outFL. The save below therefore goes to the
    // open project without a dialog and replaces its contents with empty lines.
    newProject(state, fields);
    EXPECT_EQ(state.projectPath, path);
    EXPECT_EQ(fields.outFL, "/out/movie_FL.wav");
    EXPECT_EQ(fields.stereoInput, "");
    EXPECT_EQ(state.soxPath, "");

    saveProject(state, fields, messages);
    EXPECT_TRUE(messages.saveRequests.empty());
    EXPECT_EQ(contentsOf(path), kEmptyProject);
}

TEST_F(ProjectCommands, SaveIntoAMissingFolderReportsTheFile) {
    const std::string path = dir.file("no/such/folder/p.wxl");
    messages.saveAnswers.push_back(path);
    saveProject(state, fields, messages);
    ASSERT_EQ(messages.fileErrors.size(), 1u);
    EXPECT_EQ(messages.fileErrors[0].path, path);
    EXPECT_EQ(state.projectPath, path);
}

// Runs the test body in `dir` as the current directory.
class SettingsFile : public ProjectCommands {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // The current directory belongs to the whole process, so it has to be put back for later
    // tests. TearDown runs before the fixture's members are destroyed, so the process has left the
    // folder by the time dir goes away.
    void TearDown() override { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST_F(SettingsFile, ReadsConfigIniFromTheCurrentDirectory) {
    writeText(dir.file("config.ini"), kSample);
    loadSettings(state, fields, messages);
    EXPECT_EQ(state.settingsPath, "config.ini");
    EXPECT_EQ(fields.inputFL, "/in/l.wav");
    EXPECT_EQ(state.formulaSR, "FR^0.1");
    // Settings do not count as an open project: only settingsPath names the file, so a save would
    // still ask.
    EXPECT_EQ(state.projectPath, "");
    EXPECT_TRUE(messages.fileErrors.empty());
}

TEST_F(SettingsFile, MissingConfigIniIsReportedAndChangesNothing) {
    // Gives the formulas known values first, so that the check below can tell that a failed load
    // left them alone.
    setDefaultFormulas(state);
    loadSettings(state, fields, messages);
    ASSERT_EQ(messages.fileErrors.size(), 1u);
    EXPECT_EQ(fileErrorText(messages.fileErrors[0]), "config.ini was not found.");
    EXPECT_EQ(state.formulaFL, "FL-(FL+FR)*0.7");
    EXPECT_EQ(state.settingsPath, "config.ini");
}

}  // namespace
}  // namespace wexlo
