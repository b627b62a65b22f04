/*
 * Checks where the settings file is looked for and saved, and how a start without one finds the
 * helper programs. The fixture directs the environment into subfolders of one temporary folder, so
 * the real configuration and PATH of the user play no part. A test then creates files in those
 * places, calls the lookup, load or save function, and compares the paths and state that come
 * back.
 */
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "recorders.h"
#include "settings/project_file.h"
#include "settings/settings_location.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

class SettingsPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        environment.currentDirectory = dir.file("cwd");
        environment.xdgConfigHome = dir.file("xdg");
        environment.home = dir.file("home");
        environment.path = dir.file("bin");
        environment.programDirectory = dir.file("prefix");
        // The folders xdg and home are left out on purpose of the tests: saving has to create its
        // own folder, and one test puts a plain file where xdg would be.
        for (const char* folder : {"cwd", "bin", "prefix"}) fs::create_directories(dir.file(folder));
    }

    // Creates a file that the lookup accepts as a program. The mode matters, because files without
    // the execute permission are passed over; the content is not run here.
    void program(const std::string& path) {
        testing::writeText(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
    }

    testing::TempDir dir;
    SettingsEnvironment environment;
    ProjectState state;
    WindowFields fields;
    testing::ScriptedMessages messages;
};

TEST_F(SettingsPlaces, UserFileFollowsXdgConfigHomeElseHome) {
    EXPECT_EQ(userSettingsPath(environment), dir.file("xdg/wexlo/config.ini"));
    // The XDG rules demand an absolute path, so a relative one counts as unset and the lookup
    // falls back to .config under home.
    environment.xdgConfigHome = "relative/ignored";
    EXPECT_EQ(userSettingsPath(environment), dir.file("home/.config/wexlo/config.ini"));
    environment.xdgConfigHome = "";
    EXPECT_EQ(userSettingsPath(environment), dir.file("home/.config/wexlo/config.ini"));
}

TEST_F(SettingsPlaces, TheCurrentFolderWinsOverTheUserFile) {
    EXPECT_EQ(findSettingsFile(environment), std::nullopt);
    fs::create_directories(dir.file("xdg/wexlo"));
    testing::writeText(dir.file("xdg/wexlo/config.ini"), "");
    EXPECT_EQ(findSettingsFile(environment), dir.file("xdg/wexlo/config.ini"));
    // From here on both files exist, so the result shows which one wins. They are empty, as only
    // their presence counts.
    testing::writeText(dir.file("cwd/config.ini"), "");
    EXPECT_EQ(findSettingsFile(environment), dir.file("cwd/config.ini"));
}

TEST_F(SettingsPlaces, AFirstStartFindsTheProgramsWithoutABox) {
    program(dir.file("bin/sox"));
    // Both editors are present, so the order of preference decides between them, not what happens
    // to be installed.
    program(dir.file("bin/tenacity"));
    program(dir.file("bin/ocenaudio"));
    program(dir.file("prefix/wexlo-ac3-switches"));
    program(dir.file("prefix/wexlo-ac3-mux"));
    // With no settings file, the paths come from the search: sox and the editor are kept as bare
    // names found on PATH, the two AC3 programs as full paths in the program directory. The user
    // file becomes the settings path even though no settings were found there.
    loadSettingsFrom(environment, state, fields, messages);
    EXPECT_TRUE(messages.fileErrors.empty());
    EXPECT_EQ(state.soxPath, "sox");
    EXPECT_EQ(state.editPath, "tenacity") << "the first editor of the list that is on PATH";
    EXPECT_EQ(state.ac3Path1, dir.file("prefix/wexlo-ac3-switches"));
    EXPECT_EQ(state.ac3Path2, dir.file("prefix/wexlo-ac3-mux"));
    EXPECT_EQ(state.settingsPath, dir.file("xdg/wexlo/config.ini"));
}

TEST_F(SettingsPlaces, AFirstStartWithoutProgramsLeavesThemEmpty) {
    // A file written this way has no execute permission, so its name alone must not be enough. The
    // "old" path must then give way to an empty one.
    testing::writeText(dir.file("bin/sox"), "not executable");
    state.soxPath = "old";
    loadSettingsFrom(environment, state, fields, messages);
    EXPECT_EQ(state.soxPath, "");
    EXPECT_EQ(state.editPath, "");
    EXPECT_EQ(state.ac3Path1, "");
}

TEST_F(SettingsPlaces, SavedSettingsAreReadBackWithoutTheProjectPaths) {
    state.formulaFC = "FL+FR";
    state.soxPath = "/opt/sox";
    WindowFields paths;
    paths.stereoInput = "/music/in.wav";
    ASSERT_EQ(saveSettings(environment, state), std::nullopt);
    // A fresh state, so the values checked below can only have come from the file.
    ProjectState next;
    loadSettingsFrom(environment, next, fields, messages);
    EXPECT_EQ(next.formulaFC, "FL+FR");
    EXPECT_EQ(next.soxPath, "/opt/sox");
    EXPECT_EQ(fields.stereoInput, "");
}

TEST_F(SettingsPlaces, ASettingsFolderThatCannotBeMadeIsReported) {
    // A plain file in the way stops the folder from being made even for root, which permission
    // bits would not.
    testing::writeText(dir.file("xdg"), "a file where the folder should be");
    EXPECT_NE(saveSettings(environment, state), std::nullopt);
}

TEST(FindOnPath, LooksInEachEntryAndTakesOnlyExecutableFiles) {
    testing::TempDir dir;
    fs::create_directories(dir.file("a"));
    // Folders usually carry execute permission too, so a test of that permission alone would take
    // b/tool for a program.
    fs::create_directories(dir.file("b/tool"));
    testing::writeText(dir.file("a/tool"), "");
    testing::writeText(dir.file("b/other"), "#!/bin/sh\n");
    ::chmod(dir.file("b/other").c_str(), 0755);
    const std::string path = dir.file("a") + ":" + dir.file("b");
    EXPECT_EQ(findOnPath("tool", path), std::nullopt) << "not executable, or a folder";
    EXPECT_EQ(findOnPath("other", path), dir.file("b/other"));
    // Joined to the folder, "b/other" would lead to a real executable, so only the rule against
    // slashes makes this lookup fail.
    EXPECT_EQ(findOnPath("b/other", dir.path().string()), std::nullopt) << "only bare names";
    EXPECT_EQ(findOnPath("", path), std::nullopt);
}

}  // namespace
}  // namespace wexlo
