// wexlo-run: the conversion run without a window.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/conversion_run.h"
#include "app/project_state.h"
#include "cli/console_io.h"
#include "cli/options.h"
#include "formula/polish.h"
#include "settings/project_file.h"
#include "tools/command_interpreter.h"
#include "tools/editor_encoders.h"

namespace {

using namespace wexlo;

void applyValue(ProjectState& state, WindowFields& fields, const std::string& name, const std::string& value) {
    struct Target {
        const char* option;
        std::string* field;
    };
    const Target targets[] = {
        {"--stereo", &fields.stereoInput},   {"--fl", &fields.inputFL},          {"--fr", &fields.inputFR},
        {"--output", &fields.outputPath},    {"--formula-fl", &state.formulaFL}, {"--formula-fr", &state.formulaFR},
        {"--formula-fc", &state.formulaFC},  {"--formula-lfe", &state.formulaLFE},
        {"--formula-sl", &state.formulaSL},  {"--formula-sr", &state.formulaSR}, {"--sox", &state.soxPath},
        {"--editor", &state.editPath},       {"--ac3-1", &state.ac3Path1},       {"--ac3-2", &state.ac3Path2}};
    for (const Target& target : targets) {
        if (name == target.option) *target.field = value;
    }
}

int printPolish(ProjectState& state, ConsoleMessages& messages, const std::string& formula) {
    convertToPolish(state, messages, formula);
    std::printf("%s\n%d\n", state.parsedPolish.c_str(), static_cast<int>(state.parsedOperatorCount));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "wexlo-run: %s\n%s", error.c_str(), kRunnerUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kRunnerUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("wexlo-run %s\n", WEXLO_VERSION);
        return 0;
    }

    ProjectState state;
    WindowFields fields;
    ConsoleMessages messages;
    if (options->polish) return printPolish(state, messages, *options->polish);

    setDefaultFormulas(state);
    state.settingsPath = "config.ini";
    if (options->readConfig && std::filesystem::exists(state.settingsPath)) {
        if (auto failure = readProjectFile(state.settingsPath, state, fields)) {
            messages.showFileError(*failure);
            return 2;
        }
    }
    if (options->project) {
        state.projectPath = *options->project;
        if (auto failure = readProjectFile(state.projectPath, state, fields)) {
            messages.showFileError(*failure);
            return 2;
        }
    }
    for (const auto& [name, value] : options->values) applyValue(state, fields, name, value);

    ConsoleLog log(!options->quiet && isatty(STDERR_FILENO));
    CommandInterpreter interpreter;
    RunContext context{state, fields, log, messages, interpreter};
    const RunReport report = runConversion(context);
    if (!report.succeeded()) return 1;

    if (options->encode == 1 && !encodeSurcode(context)) return 1;
    if (options->encode == 2 && !encodeBeSw(context)) return 1;
    return 0;
}
