/*
 * Answers each question about a run with the message for the first problem met, or with nothing;
 * only formulaFaults goes on to gather a line for each faulty channel. Both input checks take
 * their paths from inputsOf, so they judge the same files. The others walk kChannels and reach a
 * channel's formula through its member pointer. Nothing is kept between calls, so no check relies
 * on another having run.
 */
#include "app/run_checks.h"

#include <climits>
#include <filesystem>
#include <vector>

#include "base/file_checks.h"
#include "base/paths.h"
#include "base/program_search.h"
#include "formula/formula_check.h"
#include "formula/operator_table.h"
#include "formula/polish.h"
#include "project/channels.h"

namespace wexlo {
namespace {

// The pointers lead into `fields`, which must outlive the result. An empty stereo path is still
// listed and so gets judged as a file, whereas an empty mono path is left out: with only FR given,
// the list holds one entry.
std::vector<const std::string*> inputsOf(const WindowFields& fields, bool stereoMode) {
    if (stereoMode) return {&fields.stereoInput};
    std::vector<const std::string*> inputs;
    for (const std::string* input : {&fields.inputFL, &fields.inputFR}) {
        if (!input->empty()) inputs.push_back(input);
    }
    return inputs;
}

}  // namespace

std::optional<std::string> checkInputFiles(const WindowFields& fields, bool stereoMode) {
    for (const std::string* input : inputsOf(fields, stereoMode)) {
        if (auto problem = inputFileProblem(*input)) return "Cannot read " + *input + ": " + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> checkOutputsAreNotInputs(const WindowFields& fields, const WindowFields& names,
                                                    bool stereoMode) {
    for (const std::string* input : inputsOf(fields, stereoMode)) {
        // Channels with an empty formula are compared too, whereas checkChannelNamesFit passes
        // over them.
        for (const ChannelInfo& channel : kChannels) {
            const std::string& output = names.*channel.outputName;
            if (sameFile(output, *input)) {
                return "The output " + output + " is the input " + *input +
                       ": the run would overwrite its own input; choose another output path";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> checkChannelNamesFit(const ProjectState& state, const WindowFields& names) {
    for (const ChannelInfo& channel : kChannels) {
        if ((state.*channel.formula).empty()) continue;
        const std::size_t length = fileNamePart(names.*channel.outputName).size();
        // The length is in bytes, not characters, so an accented letter in UTF-8 takes two or
        // more. Where NAME_MAX is 255, a name of 255 bytes passes and one of 256 is refused.
        if (length <= NAME_MAX) continue;
        return "The name of the " + std::string(channel.name) + " channel file would be " + std::to_string(length) +
               " bytes long, more than the " + std::to_string(NAME_MAX) +
               " a file name may have; choose a shorter output path";
    }
    return std::nullopt;
}

std::optional<std::string> checkLowPassProgram(const ProjectState& state, const std::string& whatToDo) {
    for (const ChannelInfo& channel : kChannels) {
        if (!formulaNeedsFiles(state.*channel.formula)) continue;
        const auto problem = programProblem(state.soxPath, processSearchPath());
        // One SoX path serves all channels, so the first formula that needs it settles the answer
        // for the rest.
        if (!problem) return std::nullopt;
        return std::string("Cannot start SoX for the low-pass (~) of ") + channel.primed + ": " + *problem + "; " +
               whatToDo;
    }
    return std::nullopt;
}

std::vector<std::string> formulaFaults(const ProjectState& state) {
    std::vector<std::string> faults;
    for (const ChannelInfo& channel : kChannels) {
        const std::string& formula = state.*channel.formula;
        const FormulaCheck check = checkFormula(formula);
        if (check.ok()) continue;
        faults.push_back(std::string("the formula of ") + channel.primed + " \"" + formulaForMessage(formula) +
                         "\": " + check.problem);
    }
    return faults;
}

}  // namespace wexlo
