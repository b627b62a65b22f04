#pragma once
// The command line of wexlo-run.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/formula_sets.h"
#include "project/project_state.h"

namespace wexlo {

// An option that sets one field: of the project state or of the window fields.
struct ValueOption {
    const char* name;  // the long name, "--stereo"
    std::string ProjectState::*stateField;
    std::string WindowFields::*windowField;
    // Checks the value when the command line is read; none for free text.
    std::optional<int> (*check)(const std::string& value, std::string& error);
};

// Stores `value` in the field the option names.
void applyValue(const ValueOption& option, const std::string& value, ProjectState& state, WindowFields& fields);

struct RunnerOptions {
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool readConfig = true;
    std::optional<std::string> project;
    // --preset: the formula set that replaces the settings file's formulas
    // (a project and the --formula-* options still override it).
    const FormulaSet* preset = nullptr;
    std::optional<std::string> polish;  // --polish: convert and print, run nothing
    int encode = 0;                     // 0: none, 1: first AC3 encoder, 2: second
    bool report = false;                // --report: measure the six channel files (and the source)
    // --json: the report as JSON with the log on standard error; in a batch, the summary as JSON
    bool json = false;
    std::optional<std::string> join;  // --join: the 5.1 file to join the channel files into
    bool layoutBack = false;          // --layout back: the surrounds as back speakers
    // Options with their values, in the order given; applied after the project file.
    std::vector<std::pair<const ValueOption*, std::string>> values;

    // FILE arguments, and the options that apply to a batch as a whole.
    std::vector<std::string> inputs;
    int jobs = 0;  // 0: one per core
    bool recursive = false;
    bool force = false;
    bool verbose = false;
    bool pending = false;  // --pending: print the inputs a batch would run; run nothing
    // The arguments as given, less the FILE arguments, -o and the batch's own
    // options: what each run of a batch is started with.
    std::vector<std::string> runArguments;
};

// The option that sets one value, by its long name; nullptr for any other name.
const ValueOption* findValueOption(const std::string& name);

// True when the options name an input or a project: --report then follows a run;
// without one it measures an earlier run's files.
bool namesInputs(const RunnerOptions& options);

// FILE arguments and -o naming a .wav file: one FILE is a stereo input, but
// several (or a folder) would make a batch into a folder named like the file.
// The usage error that points at --fl/--fr and -o FOLDER/, or nothing.
std::optional<std::string> outputFileForInputsProblem(const RunnerOptions& options);

// Parses argv[1..]; on a usage error returns the message in `error`.
std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char* const kRunnerUsage;

}  // namespace wexlo
