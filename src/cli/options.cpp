#include "cli/options.h"

#include <array>

#include "base/ac3_values.h"

namespace wexlo {

const char* const kRunnerUsage =
    "Usage: wexlo-run [options]\n"
    "Turns a stereo recording (or two mono files) into the six channel files of a 5.1 set.\n"
    "\n"
    "  -p, --project FILE         read a project file\n"
    "  -s, --stereo FILE          stereo input, split into FL and FR\n"
    "      --fl FILE              front-left mono input\n"
    "      --fr FILE              front-right mono input\n"
    "  -o, --output FILE          output path; the channel files are named after it\n"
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
    "      --no-config            do not read ./config.ini\n"
    "      --polish FORMULA       print the Polish form and the operator count; run nothing\n"
    "  -q, --quiet                no progress bar\n"
    "  -h, --help                 this text\n"
    "      --version              the version\n"
    "\n"
    "Values apply in this order: default formulas, ./config.ini, --project, the other options.\n"
    "Exit status: 0 all channels made, 1 a channel, an outside program or the report failed,\n"
    "2 usage or project file error.\n";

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

const ValueOption* findValueOption(const std::string& name) {
    for (const ValueOption& option : kValueOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::string longName(const std::string& option) {
    if (option == "-p") return "--project";
    if (option == "-s") return "--stereo";
    if (option == "-o") return "--output";
    if (option == "-q") return "--quiet";
    if (option == "-h") return "--help";
    return option;
}

}  // namespace

void applyValue(const ValueOption& option, const std::string& value, ProjectState& state, WindowFields& fields) {
    if (option.stateField != nullptr) state.*option.stateField = value;
    else fields.*option.windowField = value;
}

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

std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments, std::string& error) {
    RunnerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = longName(arguments[i]);
        std::optional<std::string> inlineValue;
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
            return arguments[++i];
        };

        if (name == "--help") options.help = true;
        else if (name == "--version") options.version = true;
        else if (name == "--quiet") options.quiet = true;
        else if (name == "--no-config") options.readConfig = false;
        else if (name == "--report") options.report = true;
        else if (name == "--json") options.json = true;
        else if (name == "--project" || name == "--polish" || name == "--encode") {
            auto value = takeValue();
            if (!value) return std::nullopt;
            if (name == "--project") options.project = *value;
            else if (name == "--polish") options.polish = *value;
            else if (*value == "1" || *value == "2") options.encode = *value == "1" ? 1 : 2;
            else {
                error = "--encode takes 1 or 2, not " + *value;
                return std::nullopt;
            }
        } else {
            const ValueOption* option = findValueOption(name);
            if (option == nullptr) {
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
            options.values.emplace_back(option, *value);
        }
    }
    if (options.json && !options.report) {
        error = "--json prints the report: give --report too";
        return std::nullopt;
    }
    return options;
}

}  // namespace wexlo
