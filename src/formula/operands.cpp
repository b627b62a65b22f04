/*
 * Turns the names in a formula into file paths and decides whether such a name may be read at a
 * given moment of a run. Inputs come from the window fields, primed names from the output path and
 * a channel tag, separation streams from the run's temporary files. A lookup yields only a path;
 * whether that file may be used is judged separately against ChannelOutcomes, which
 * primedOperandUsable also updates when it logs an older file.
 */
#include "formula/operands.h"

#include <filesystem>
#include <vector>

#include "base/paths.h"
#include "formula/operator_table.h"
#include "project/channels.h"
#include "separation/separator.h"

namespace wexlo {

namespace {

// The operands that name a file the user gave; the primed channel names follow kChannels.
struct InputOperand {
    const char* name;
    // A pointer to member, so the table can be a compile-time constant while the path is read from
    // whichever fields the lookup is given.
    std::string WindowFields::*file;
    const char* description;
};
constexpr InputOperand kInputOperands[] = {
    {"FL", &WindowFields::inputFL, "the front-left input (the left half of a stereo input)"},
    {"FR", &WindowFields::inputFR, "the front-right input (the right half of a stereo input)"},
};

// What each separation stream holds, in the order of the separator's streams.
// In every sample FL = DL + CE + AL and FR = DR + CE + AR.
constexpr std::array<const char*, separation::kStreamCount> kStreamDescriptions = {
    "the centre: what FL and FR carry alike and in phase",  // CE
    "the direct sound of FL without the centre",            // DL
    "the direct sound of FR without the centre",            // DR
    "the ambience of FL: what FR does not share",           // AL
    "the ambience of FR: what FL does not share",           // AR
    "FL + FR below 120 Hz, for the LFE",                    // LO
};

std::vector<OperandInfo> makeOperandRows() {
    std::vector<OperandInfo> rows;
    for (const InputOperand& operand : kInputOperands) rows.push_back({operand.name, operand.description});
    for (const ChannelInfo& channel : kChannels) {
        rows.push_back({channel.primed, std::string("the ") + channel.primed +
                                            " channel file (made earlier in this run, or left by an earlier one)"});
    }
    // Names and descriptions are matched by index alone. kStreamDescriptions needs an entry for
    // each stream: a shorter list still compiles, but leaves null pointers from which no
    // std::string can be built.
    for (std::size_t s = 0; s < separation::kStreamCount; ++s) {
        rows.push_back({separation::kStreamNames[s], kStreamDescriptions[s]});
    }
    return rows;
}

std::string primedFile(const WindowFields& fields, const ChannelInfo& channel) {
    return channelFileFor(fields.outputPath, channel.tag);
}

// The index of a separation stream's name, none for any other text.
std::optional<std::size_t> streamOf(const std::string& name) {
    for (std::size_t s = 0; s < separation::kStreamCount; ++s) {
        if (name == separation::kStreamNames[s]) return s;
    }
    return std::nullopt;
}

}  // namespace

std::span<const OperandInfo> operandRows() {
    // Built on the first call and kept until the program ends, so the spans handed out stay valid.
    static const std::vector<OperandInfo> rows = makeOperandRows();
    return rows;
}

std::string operandNames() {
    std::string names;
    for (const OperandInfo& operand : operandRows()) names += (names.empty() ? "" : ", ") + operand.name;
    return names;
}

bool isSeparationOperand(const std::string& name) { return streamOf(name).has_value(); }

bool namesSeparation(const std::string& polish) {
    for (const PolishToken& token : readPolish(polish)) {
        if (!token.isOperator() && isSeparationOperand(token.text)) return true;
    }
    return false;
}

std::string separationFile(const RunContext& context, std::size_t stream) {
    return context.temporaryPath(std::string("$temp_") + separation::kStreamNames[stream] + ".wav");
}

// Matches the whole name exactly and does not look at the disk. A known name gives a path even
// when the field behind it is empty, so only nullopt means that the name is unknown.
std::optional<std::string> operandFile(const std::string& name, const RunContext& context) {
    for (const InputOperand& operand : kInputOperands) {
        if (name == operand.name) return context.fields.*operand.file;
    }
    for (const ChannelInfo& channel : kChannels) {
        if (name == channel.primed) return primedFile(context.fields, channel);
    }
    if (const auto stream = streamOf(name)) return separationFile(context, *stream);
    return std::nullopt;
}

PrimedOperandCheck checkPrimedOperand(const WindowFields& fields, const std::string& name,
                                      const ChannelOutcomes& outcomes) {
    if (isSeparationOperand(name)) {
        switch (outcomes.separation) {
            case ChannelOutcomes::State::Made: return {};
            case ChannelOutcomes::State::Failed:
                return {false, name + " cannot be used: the separation failed in this run", {}};
            case ChannelOutcomes::State::NotYet:
                return {false, name + " cannot be used: the separation has not run in this run", {}};
        }
    }
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        if (name != channel.primed) continue;
        const std::string file = primedFile(fields, channel);
        // The outcome of this run comes before the disk: a failed channel is refused even if a
        // file of its name exists, and a made one is accepted without a look. Only NotYet goes on
        // to the file test.
        switch (outcomes.state[i]) {
            case ChannelOutcomes::State::Made: return {};
            case ChannelOutcomes::State::Failed:
                return {false, name + " cannot be used: channel " + channel.name + " failed in this run", {}};
            case ChannelOutcomes::State::NotYet: break;
        }
        // With an error code the test does not throw; a path that cannot be examined counts as no
        // file.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return {false,
                    name + " names " + fileNamePart(file) + ", which this run has not made and which does not exist",
                    {}};
        }
        // The first use returns the line together with index i, the caller sets announced[i], and
        // later uses of the same file pass without a line.
        if (outcomes.announced[i]) return {};
        return {true, name + " is " + fileNamePart(file) + " from before this run", i};
    }
    return {};
}

std::array<bool, 6> primedOperandsIn(const std::string& polish) {
    std::array<bool, 6> used{};
    for (const PolishToken& token : readPolish(polish)) {
        // Operator tokens have empty text and so match no channel. A flag once set stays set, so
        // FL' used twice still gives one true entry.
        for (std::size_t c = 0; c < kChannels.size(); ++c) used[c] = used[c] || token.text == kChannels[c].primed;
    }
    return used;
}

bool primedOperandUsable(RunContext& context, const std::string& name, ChannelOutcomes& outcomes) {
    const PrimedOperandCheck check = checkPrimedOperand(context.fields, name, outcomes);
    if (check.line) context.log.appendLine(*check.line);
    if (check.announces) outcomes.announced[*check.announces] = true;
    return check.usable;
}

}  // namespace wexlo
