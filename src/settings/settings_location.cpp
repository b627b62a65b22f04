/*
 * Decides which settings file a run uses and fills in program paths when there is none. The
 * surroundings of the process are gathered into a SettingsEnvironment first; the path functions
 * then work from that value and touch the system only to test for files. Loading takes the first
 * file found and hands it to the project file reader, while saving builds the user's path afresh,
 * whichever file was loaded.
 */
#include "settings/settings_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "settings/project_file.h"

namespace wexlo {
namespace {

const char* const kSettingsName = "config.ini";
// In order of preference: with the last two installed, "tenacity" is taken.
const char* const kEditors[] = {"audacity", "tenacity", "ocenaudio"};
const char* const kAc3Programs[] = {"wexlo-ac3-switches", "wexlo-ac3-mux"};

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a settings file counts, while a directory of that
    // name does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joined(const std::string& directory, const std::string& name) {
    // An empty directory gives the bare name, which the system resolves against the process's
    // current directory.
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

SettingsEnvironment processSettingsEnvironment() {
    SettingsEnvironment environment;
    environment.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    environment.home = environmentValue("HOME");
    // Without HOME (cron, env -i) the user's file is still the user's, not one
    // below whatever folder the program was started in.
    if (environment.home.empty()) {
        // The reentrant form: getpwuid hands out one shared record.
        passwd entry{};
        passwd* user = nullptr;
        std::vector<char> buffer(16384);
        // A user id without a record also returns 0 but leaves user null, so both are tested; home
        // then stays empty.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) == 0 && user != nullptr &&
            user->pw_dir != nullptr) {
            // pw_dir points into buffer, so the text has to be copied before this block ends.
            environment.home = user->pw_dir;
        }
    }
    environment.path = processSearchPath();
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // On failure the folder stays empty, which setFirstStartPrograms takes as unknown.
    if (!error) environment.programDirectory = self.parent_path().string();
    return environment;
}

std::string userSettingsPath(const SettingsEnvironment& environment) {
    // XDG base directories: a relative value is ignored.
    std::string base = environment.xdgConfigHome;
    // With "conf" here and "/h" as home, the result is /h/.config/wexlo/config.ini.
    if (base.empty() || base.front() != '/') base = joined(environment.home, ".config");
    return joined(joined(base, "wexlo"), kSettingsName);
}

std::optional<std::string> findSettingsFile(const SettingsEnvironment& environment) {
    const std::string local = joined(environment.currentDirectory, kSettingsName);
    if (isRegularFile(local)) return local;
    const std::string user = userSettingsPath(environment);
    if (isRegularFile(user)) return user;
    return std::nullopt;
}

// Every path is overwritten, found or not, so no earlier value survives.
void setFirstStartPrograms(ProjectState& state, const SettingsEnvironment& environment) {
    state.soxPath = findOnPath("sox", environment.path) ? "sox" : "";
    std::string* ac3Paths[] = {&state.ac3Path1, &state.ac3Path2};
    for (int i = 0; i < 2; ++i) {
        const std::string beside = joined(environment.programDirectory, kAc3Programs[i]);
        *ac3Paths[i] = !environment.programDirectory.empty() && !programProblem(beside, "") ? beside : "";
    }
    state.editPath.clear();
    for (const char* editor : kEditors) {
        if (findOnPath(editor, environment.path)) {
            state.editPath = editor;
            break;
        }
    }
}

bool loadSettingsFrom(const SettingsEnvironment& environment, ProjectState& state, WindowFields& fields,
                      UserMessages& messages) {
    const std::optional<std::string> found = findSettingsFile(environment);
    if (!found) {
        // The path is recorded although no file exists there yet.
        state.settingsPath = userSettingsPath(environment);
        setFirstStartPrograms(state, environment);
        return true;
    }
    state.settingsPath = *found;
    const std::optional<FileError> error = readProjectFile(*found, state, fields);
    if (error) messages.showFileError(*error);
    return !error;
}

std::optional<FileError> saveSettings(const SettingsEnvironment& environment, const ProjectState& state) {
    const std::string path = userSettingsPath(environment);
    std::error_code error;
    // The error_code form reports failure without throwing, and a folder that already exists is no
    // error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return FileError{fileErrorKindFromErrno(error.value()), path};
    const WindowFields noPaths;
    return writeProjectFile(path, state, noPaths);
}

}  // namespace wexlo
