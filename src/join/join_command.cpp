/*
 * Connects the window's fields and log to the join: it offers a name for the 5.1 file, gathers the
 * channel files of the last run and reports the outcome. Both commands take empty outFL and outFR
 * as the sign that no run has named its files yet.
 */
#include "join/join_command.h"

#include <array>

#include "base/paths.h"
#include "project/channels.h"

namespace wexlo {

namespace {

std::string quotedName(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string defaultJoinName(const WindowFields& fields) {
    // The base the last run named its channel files after, not the output
    // field, which may have changed since.
    const std::string tag = std::string(kChannels[0].tag) + ".wav";
    const std::string& fl = fields.outFL;
    // The size test comes first, as the unsigned subtraction would wrap around for a shorter name.
    // A name without the tag ending gives an empty result.
    if (fl.size() < tag.size() || fl.compare(fl.size() - tag.size(), tag.size(), tag) != 0) return {};
    return fl.substr(0, fl.size() - tag.size()) + ".wav";
}

std::optional<std::string> pickJoinOutput(const WindowFields& fields, UserMessages& messages) {
    if (fields.outFL.empty() && fields.outFR.empty()) return std::nullopt;
    const std::string name = defaultJoinName(fields);
    return messages.pickSaveFile({fileNamePart(name), "wav", directoryPart(name)});
}

bool joinChannelFiles(RunContext& context, const std::string& output, JoinLayout layout, JoinReplace replace) {
    const WindowFields& fields = context.fields;
    if (fields.outFL.empty() && fields.outFR.empty()) return false;
    std::array<std::string, 6> files;
    std::string named;
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        // joinChannels knows the channels by position alone, so the order of kChannels decides
        // which speaker each file gets.
        files[c] = fields.*kChannels[c].outputName;
        named += " " + quotedName(files[c]);
    }
    const JoinOutcome outcome =
        joinChannels(files, output, layout, {fields.stereoInput, fields.inputFL, fields.inputFR}, replace,
                     [&context] { return context.cancelled(); });
    std::string what = layoutName(layout);
    // A failed join may have set a format already, so it is named only for a written file.
    if (outcome.written) what += ", " + outcome.format;
    context.log.appendLine("5.1 file " + quotedName(output) + " (" + what + ") from" + named);
    for (const std::string& note : outcome.notes) context.log.appendLine(note);
    if (!outcome.written) context.log.appendLine("Cannot make the 5.1 file: " + outcome.error);
    return outcome.written;
}

}  // namespace wexlo
