/*
 * Turns the command line into RunnerOptions in one pass from left to right. Options that set a
 * single text value go through a table of member pointers: parsing checks such a value and stores
 * it with its table row, and applyValue later writes it into ProjectState or WindowFields. Along
 * the way the words meant for each run of a batch are copied to runArguments, while the batch's
 * own options and --output are left out. namesInputs and outputFileForInputsProblem then answer
 * questions about the finished options.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "base/ac3_values.h"

namespace wexlo {

const char* const kRunnerUsage =
    "Usage: wexlo-run [options]\n"
    "       wexlo-run [options] -o FILE.wav FILE\n"
    "       wexlo-run [options] -o FOLDER FILE|FOLDER...\n"
    "Turns a stereo recording (or two mono files) into the six channel files of a 5.1 set.\n"
    "\n"
    "  -p, --project FILE         read a project file\n"
    "  -s, --stereo FILE          stereo input, split into FL and FR\n"
    "      --fl FILE              front-left mono input\n"
    "      --fr FILE              front-right mono input\n"
    "  -o, --output FILE          output path (required); the channel files are named after it\n"
    "      --preset NAME          the six formulas of a set: classic (the defaults) or separation\n"
    "                             (built on the separation streams CE, DL, DR, AL, AR, LO)\n"
    "      --formula-fl TEXT      formula of FL' (also --formula-fr, -fc, -lfe, -sl, -sr)\n"
    "      --sox PATH             SoX program for the low-pass operator\n"
    "      --editor PATH          wave editor\n"
    "      --ac3-1 PATH           first AC3 encoder\n"
    "      --ac3-2 PATH           second AC3 encoder\n"
    "      --ac3-bitrate KBPS     AC3 bit rate, 32 to 640 kb/s (the encoders' default: 448)\n"
    "      --dialnorm DB          AC3 dialogue normalisation, -31 to -1 dB (the encoders' default: -31)\n"
    "      --encode 1|2           after a run without failures, encode with the first or second AC3 encoder\n"
    "      --report               after a run without failures, measure the six channel files and the source;\n"
    "                             with no input and no project, measure the files of an earlier run (-o names them)\n"
    "      --json                 the report as JSON on standard output; log lines go to standard error\n"
    "      --join FILE            after a run without failures, join the six channel files into one 5.1\n"
    "                             file (FILE.flac: FLAC, any other name: WAV); with no input, joins the\n"
    "                             channel files an earlier run made for -o\n"
    "      --layout side|back     the surrounds of the 5.1 file as side (default) or back speakers\n"
    "      --force                with --join: replaces a FILE that no join made (a join replaces\n"
    "                             its own earlier files, which it marks, without asking)\n"
    "      --no-config            read no settings file: start as on a first start\n"
    "      --polish FORMULA       print the Polish form and the operator count; run nothing\n"
    "  -q, --quiet                no progress bar\n"
    "  -h, --help                 this text\n"
    "      --version              the version\n"
    "\n"
    "Batch: several FILEs, a FOLDER among them (its WAV and FLAC files), or -o naming a folder (one that\n"
    "exists, or any path ending in /) turns each FILE into FOLDER/<name>_FL.wav ... and FOLDER/<name>.log,\n"
    "<name> being the FILE's name without its extension. One FILE with -o FILE.wav is the same as --stereo.\n"
    "  -j, --jobs N               runs N inputs at once (default: one per core)\n"
    "      --recursive            a FOLDER also stands for the WAV and FLAC files in its subfolders\n"
    "      --force                runs inputs already made from the same input and settings (FOLDER/<name>.recipe)\n"
    "      --verbose              also prints every run's log, each line marked with its <name>\n"
    "      --json                 prints the summary as JSON instead of a table\n"
    "      --pending              prints the inputs a batch would run, each ended by a NUL; runs nothing\n"
    "\n"
    "Values apply in this order: default formulas, the settings file (./config.ini, else\n"
    "$XDG_CONFIG_HOME/wexlo/config.ini; without one: sox and the AC3 programs found as on a first\n"
    "start), --preset, --project, the other options. Every formula is checked before the run starts.\n"
    "Exit status: 0 all channels made, 1 a channel, an outside program or the report failed, or a\n"
    "program was not found, 2 usage, project file or formula error, 128 + N stopped by signal N\n"
    "(Ctrl-C: 130); the files the run had not finished are removed; a batch: 0 every input made or\n"
    "skipped, 1 an input failed, 2 a usage error, 130 interrupted.\n";

namespace {

// Every option that sets one value, and the field it sets.
constexpr std::array<ValueOption, 16> kValueOptions{{
    {"--stereo", nullptr, &WindowFields::stereoInput, nullptr},
    {"--fl", nullptr, &WindowFields::inputFL, nullptr},
    {"--fr", nullptr, &WindowFields::inputFR, nullptr},
    {"--output", nullptr, &WindowFields::outputPath, nullptr},
    {"--formula-fl", &ProjectState::formulaFL, nullptr, nullptr},
    {"--formula-fr", &ProjectState::formulaFR, nullptr, nullptr},
    {"--formula-fc", &ProjectState::formulaFC, nullptr, nullptr},
    {"--formula-lfe", &ProjectState::formulaLFE, nullptr, nullptr},
    {"--formula-sl", &ProjectState::formulaSL, nullptr, nullptr},
    {"--formula-sr", &ProjectState::formulaSR, nullptr, nullptr},
    {"--sox", &ProjectState::soxPath, nullptr, nullptr},
    {"--editor", &ProjectState::editPath, nullptr, nullptr},
    {"--ac3-1", &ProjectState::ac3Path1, nullptr, nullptr},
    {"--ac3-2", &ProjectState::ac3Path2, nullptr, nullptr},
    {"--ac3-bitrate", &ProjectState::ac3BitRate, nullptr, &parseAc3BitRate},
    {"--dialnorm", &ProjectState::dialNorm, nullptr, &parseDialNorm},
}};

// Writes jobs even when it returns false for the range, so the caller must drop the result then:
// "2000" is stored and refused, "0" likewise.
bool parseJobs(const std::string& text, int& jobs) {
    // With digits only and four at most, std::stoi can neither throw nor overflow; a sign, a blank
    // or "00016" ends here.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    jobs = std::stoi(text);
    return jobs >= 1 && jobs <= 1024;
}

// A template because takeValue is a lambda of parseRunnerOptions, whose type has no name. Calling
// it may move that function's argument index on. On false, error is already set, either by
// takeValue or here.
template <typename TakeValue>
bool parseJoinOption(const std::string& name, TakeValue& takeValue, RunnerOptions& options, std::string& error) {
    auto value = takeValue();
    if (!value) return false;
    if (name == "--join") {
        if (value->empty()) {
            error = "--join needs a file name";
            return false;
        }
        options.join = *value;
    } else if (*value == "side" || *value == "back") {
        options.layoutBack = *value == "back";
    } else {
        error = "--layout takes side or back, not " + *value;
        return false;
    }
    return true;
}

// A word of a suggested command line, quoted for the shell when it needs it.
std::string shellWord(const std::string& word) {
    // The unsigned char parameter matters: std::isalnum is undefined for negative values, which
    // bytes of UTF-8 names have where char is signed. An empty word does not count as plain, so it
    // comes out as '' and stays a word of its own.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("_./:+=@%,-").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Compares the whole argument, so a short option takes its value from the next word: "-j 4" works,
// while "-j4" passes through unchanged and ends as an unknown option.
std::string longName(const std::string& option) {
    if (option == "-p") return "--project";
    if (option == "-s") return "--stereo";
    if (option == "-o") return "--output";
    if (option == "-q") return "--quiet";
    if (option == "-h") return "--help";
    if (option == "-j") return "--jobs";
    return option;
}

}  // namespace

// Knows long names only, so short ones must pass through longName first. The pointer leads into a
// table that lives as long as the program, which lets RunnerOptions and its copies keep it.
const ValueOption* findValueOption(const std::string& name) {
    for (const ValueOption& option : kValueOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// Each table row sets exactly one of the two member pointers, so a null stateField means that
// windowField is valid. The value is written unchecked, since parsing has already run the row's
// check.
void applyValue(const ValueOption& option, const std::string& value, ProjectState& state, WindowFields& fields) {
    if (option.stateField != nullptr)
        state.*option.stateField = value;
    else
        fields.*option.windowField = value;
}

// Looks at which field an option sets, not at its spelling. An option with an empty value still
// counts as naming an input. FILE arguments are not looked at here; joinsOnly tests them itself.
bool namesInputs(const RunnerOptions& options) {
    if (options.project) return true;
    for (const auto& [option, value] : options.values) {
        if (option->windowField == &WindowFields::stereoInput || option->windowField == &WindowFields::inputFL ||
            option->windowField == &WindowFields::inputFR) {
            return true;
        }
    }
    return false;
}

// Returns the message for a -o that ends in .wav although the inputs are several or a folder, such
// as "a.wav b.wav -o out.wav"; nullopt means there is nothing to object to.
std::optional<std::string> outputFileForInputsProblem(const RunnerOptions& options) {
    if (options.inputs.empty()) return std::nullopt;
    std::optional<std::string> output;
    for (const auto& [option, value] : options.values) {
        // No break: the last -o wins, as it does when the values are applied in order.
        if (option->windowField == &WindowFields::outputPath) output = value;
    }
    constexpr std::string_view kWav = ".wav";
    // The length test also protects the substr below, whose unsigned start would wrap around for
    // an output shorter than four characters.
    if (!output || output->size() < kWav.size()) return std::nullopt;
    std::string ending = output->substr(output->size() - kWav.size());
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ending != kWav) return std::nullopt;

    std::error_code ignored;
    const bool severalInputs = options.inputs.size() > 1;
    // With the error code, is_directory answers false for a path it cannot look up instead of
    // throwing, so a missing single input raises no objection here.
    if (!severalInputs && !std::filesystem::is_directory(options.inputs.front(), ignored)) return std::nullopt;
    const std::string given = severalInputs ? std::to_string(options.inputs.size()) + " inputs are given"
                                            : options.inputs.front() + " is a folder";
    std::string problem = "-o " + *output + " names one file, but " + given + ": ";
    // Two inputs may well be a left and a right mono file, so their names go into a command ready
    // to paste. Three or more get placeholders, and a single folder gets just the last sentence.
    if (options.inputs.size() == 2) {
        problem += "two mono files are --fl " + shellWord(options.inputs[0]) + " --fr " + shellWord(options.inputs[1]) +
                   " -o " + shellWord(*output) + "; ";
    } else if (severalInputs) {
        problem += "two mono files are --fl FILE --fr FILE -o " + shellWord(*output) + "; ";
    }
    return problem + "a batch writes into a folder: -o FOLDER/";
}

std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments, std::string& error) {
    RunnerOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // takeValue may advance i, so the option's first word is remembered for the copy into
        // runArguments at the end of the loop.
        const std::size_t first = i;
        // A lone "-" and an empty argument count as inputs, and after "--" so does everything
        // else, which lets a file name begin with a dash.
        if (optionsEnded || arguments[i].empty() || arguments[i].front() != '-' || arguments[i] == "-") {
            options.inputs.push_back(arguments[i]);
            continue;
        }
        if (arguments[i] == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = longName(arguments[i]);
        std::optional<std::string> inlineValue;
        // Only the first = splits, so a value may contain more of them: "--sox=a=b" gives the
        // value "a=b". "--sox=" gives an empty value, which is not the same as none. Short options
        // are not split, as their long form is found only for the bare letter.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // The next word is taken even when it begins with a dash, as "--dialnorm -27" needs.
            return arguments[++i];
        };

        bool batchOption = true;  // an option of the batch as a whole, not given to its runs
        if (name == "--recursive")
            options.recursive = true;
        else if (name == "--force")
            options.force = true;
        else if (name == "--verbose")
            options.verbose = true;
        else if (name == "--json")
            options.json = true;
        else if (name == "--pending")
            options.pending = true;
        else if (name == "--jobs") {
            auto value = takeValue();
            if (!value) return std::nullopt;
            if (!parseJobs(*value, options.jobs)) {
                error = "--jobs takes a number from 1 to 1024, not " + *value;
                return std::nullopt;
            }
        } else
            batchOption = false;

        // Skips the copy at the end of the loop, so a run inside a batch never sees --jobs, --json
        // or the others above.
        if (batchOption) continue;
        if (name == "--help")
            options.help = true;
        else if (name == "--version")
            options.version = true;
        else if (name == "--quiet")
            options.quiet = true;
        else if (name == "--no-config")
            options.readConfig = false;
        else if (name == "--report")
            options.report = true;
        else if (name == "--join" || name == "--layout") {
            if (!parseJoinOption(name, takeValue, options, error)) return std::nullopt;
        } else if (name == "--preset") {
            auto value = takeValue();
            if (!value) return std::nullopt;
            options.preset = findFormulaSet(*value);
            if (options.preset == nullptr) {
                error = "--preset takes " + formulaSetNames() + ", not " + *value;
                return std::nullopt;
            }
        } else if (name == "--project" || name == "--polish" || name == "--encode") {
            auto value = takeValue();
            if (!value) return std::nullopt;
            if (name == "--project")
                options.project = *value;
            else if (name == "--polish")
                options.polish = *value;
            else if (*value == "1" || *value == "2")
                options.encode = *value == "1" ? 1 : 2;
            else {
                error = "--encode takes 1 or 2, not " + *value;
                return std::nullopt;
            }
        } else {
            const ValueOption* option = findValueOption(name);
            if (option == nullptr) {
                // No value has been taken yet, so arguments[i] is still the option as the user
                // typed it, with any =value part.
                error = "unknown option " + arguments[i];
                return std::nullopt;
            }
            auto value = takeValue();
            if (!value) return std::nullopt;
            std::string problem;
            // An empty value clears what a project or config.ini set.
            if (option->check != nullptr && !value->empty() && !option->check(*value, problem)) {
                error = name + ": " + problem;
                return std::nullopt;
            }
            // Repeated options are all kept in the order given; since they are applied in that
            // order, the last one decides.
            options.values.emplace_back(option, *value);
            if (name == "--output") continue;  // each run of a batch gets its own
        }
        // Copies the option as typed, from its first word up to and including i: two words for
        // "--sox PATH", one for "--sox=PATH". Inputs never get here, because they leave the loop
        // at its top.
        options.runArguments.insert(options.runArguments.end(), arguments.begin() + static_cast<std::ptrdiff_t>(first),
                                    arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    // Waits until all arguments are read, because --report or a FILE may come after --json. With
    // FILE arguments --json is accepted without --report, as a batch prints its summary that way.
    if (options.json && !options.report && options.inputs.empty()) {
        error = "--json prints the report: give --report too";
        return std::nullopt;
    }
    return options;
}

}  // namespace wexlo
