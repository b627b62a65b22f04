// Feeds arbitrary bytes to the settings file as a run and the window load it:
// the default formulas, then ./config.ini found in the current folder. The
// settings are saved to the user's file and loaded from there, with no
// ./config.ini left: the formulas, the programs and the AC3 options must come
// back, the four project paths empty. Also built without libFuzzer by the
// seed regression test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "project/project_state.h"
#include "temp_dir.h"
#include "settings/settings_location.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class NoMessages : public wexlo::UserMessages {
public:
    void showError(const std::string&) override { std::abort(); }
    void showFileError(const wexlo::FileError&) override { std::abort(); }
    std::optional<std::string> pickOpenFile(const wexlo::FileDialogOptions&) override { std::abort(); }
    std::optional<std::string> pickSaveFile(const wexlo::FileDialogOptions&) override { std::abort(); }
};

const wexlo::testing::TempDir& Folder() {
    static const wexlo::testing::TempDir folder;
    return folder;
}

// A current folder and a configuration home inside the process's own
// temporary folder, with no programs to find.
wexlo::SettingsEnvironment Environment() {
    wexlo::SettingsEnvironment environment;
    environment.currentDirectory = Folder().file("work");
    environment.xdgConfigHome = Folder().file("config");
    environment.home = Folder().file("home");
    return environment;
}

bool SameSettings(const wexlo::ProjectState& a, const wexlo::ProjectState& b) {
    return a.formulaFL == b.formulaFL && a.formulaFR == b.formulaFR && a.formulaFC == b.formulaFC &&
           a.formulaLFE == b.formulaLFE && a.formulaSL == b.formulaSL && a.formulaSR == b.formulaSR &&
           a.ac3Path1 == b.ac3Path1 && a.ac3Path2 == b.ac3Path2 && a.editPath == b.editPath && a.soxPath == b.soxPath &&
           a.ac3BitRate == b.ac3BitRate && a.dialNorm == b.dialNorm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const wexlo::SettingsEnvironment environment = Environment();
    for (const std::string& folder : {environment.currentDirectory, environment.xdgConfigHome, environment.home})
        std::filesystem::remove_all(folder);
    std::filesystem::create_directories(environment.currentDirectory);
    const std::string local = environment.currentDirectory + "/config.ini";
    {
        std::ofstream out(local, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(out.good());
    }

    NoMessages messages;
    wexlo::ProjectState state;
    wexlo::WindowFields fields;
    wexlo::setDefaultFormulas(state);
    Require(wexlo::loadSettingsFrom(environment, state, fields, messages));
    Require(state.settingsPath == local);

    Require(!wexlo::saveSettings(environment, state));
    std::filesystem::remove(local);
    wexlo::ProjectState saved;
    wexlo::WindowFields savedFields;
    Require(wexlo::loadSettingsFrom(environment, saved, savedFields, messages));
    Require(saved.settingsPath == wexlo::userSettingsPath(environment));
    Require(SameSettings(saved, state));
    Require(savedFields.stereoInput.empty() && savedFields.inputFL.empty() && savedFields.inputFR.empty() &&
            savedFields.outputPath.empty());
    return 0;
}
