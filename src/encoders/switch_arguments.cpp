/*
 * Fills an Ac3Job from switches that may come in any order. A table maps each switch's text to a
 * slot; the parser finds the table entry, cuts out the value and lets Store put it into the field
 * for that slot. Positions in the table matter as well: they mark which switches were seen, which
 * are required and which one takes its value from the next argument.
 */
#include "encoders/switch_arguments.h"

#include <array>
#include <cstddef>
#include <optional>

namespace wexlo {

namespace {

struct Switch {
    const char* text;
    std::size_t slot;  // a channel, or one of the slots below
    const char* what;
};

// These continue after the channel numbers, so one slot value can be either an index into
// channelFiles or a case in Store.
constexpr std::size_t kOutputSlot = kAc3Channels;
constexpr std::size_t kBitRateSlot = kAc3Channels + 1;
constexpr std::size_t kDialNormSlot = kAc3Channels + 2;

// None of these is the start of another, so the first match is the only one.
// The first seven must be given; the bit rate and the dialogue normalisation may be.
constexpr std::array<Switch, 9> kSwitches{{
    {"/Lf", kFL, "the front left file"},
    {"/Rf", kFR, "the front right file"},
    {"/C", kFC, "the centre file"},
    {"/Ls", kSL, "the surround left file"},
    {"/Rs", kSR, "the surround right file"},
    {"/Fx", kLFE, "the LFE file"},
    {"/o", kOutputSlot, "the AC3 file to write"},
    {"/b", kBitRateSlot, "a bit rate in kb/s"},
    {"/dn", kDialNormSlot, "a dialogue normalisation in dB"},
}};
// Counts from the top of the table, through /o. A new optional switch must go after these entries.
constexpr std::size_t kRequiredSwitches = 7;

// Stores one switch's value in the job.
bool Store(const Switch& sw, const std::string& value, Ac3Job& job, std::string& error) {
    // Stays empty when a number is refused, which is what the end of the function tests. Path
    // slots return before that.
    std::optional<int> number;
    switch (sw.slot) {
        case kOutputSlot: job.outputFile = value; return true;
        case kBitRateSlot:
            number = parseAc3BitRate(value, error);
            if (number) job.bitRateKbps = *number;
            break;
        case kDialNormSlot:
            number = parseDialNorm(value, error);
            if (number) job.dialNorm = *number;
            break;
        default: job.channelFiles[sw.slot] = value; return true;
    }
    if (!number) error = std::string(sw.text) + value + ": " + error;
    return number.has_value();
}

// A position in kSwitches, not a slot, so it has to follow if the table is reordered.
constexpr std::size_t kSeparateValue = 5;  // /Fx: its path is the next argument

}  // namespace

bool ParseSwitchArguments(const std::vector<std::string>& args, Ac3Job& job, std::string& error) {
    job = Ac3Job{};
    std::array<bool, kSwitches.size()> seen{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::size_t found = kSwitches.size();
        for (std::size_t s = 0; s < kSwitches.size(); ++s) {
            // rfind from position 0 can match only at the start, making this a prefix test:
            // "/dn-27" matches "/dn" and leaves "-27" as the value.
            if (arg.rfind(kSwitches[s].text, 0) == 0) found = s;
        }
        if (found == kSwitches.size()) {
            error = "unknown switch \"" + arg + "\"";
            return false;
        }
        const Switch& sw = kSwitches[found];
        std::string value;
        if (found == kSeparateValue) {
            // A path joined to the switch, as in "/Fxlfe.wav", is refused.
            if (arg != sw.text) {
                error = std::string(sw.text) + " takes " + sw.what + " as the next argument, not in \"" + arg + "\"";
                return false;
            }
            // If /Fx is the last argument, value stays empty and the check below reports it.
            // Otherwise the next argument is taken as it is, even if it looks like a switch.
            if (i + 1 < args.size()) value = args[++i];
        } else {
            value = arg.substr(std::char_traits<char>::length(sw.text));
        }
        if (value.empty()) {
            error = std::string(sw.text) + " needs " + sw.what;
            return false;
        }
        if (seen[found]) {
            error = std::string(sw.text) + " is given twice";
            return false;
        }
        seen[found] = true;
        if (!Store(sw, value, job, error)) return false;
    }
    // Runs in table order, so the first missing entry is the one named.
    for (std::size_t s = 0; s < kRequiredSwitches; ++s) {
        if (!seen[s]) {
            error = std::string("missing ") + kSwitches[s].text + " (" + kSwitches[s].what + ")";
            return false;
        }
    }
    return true;
}

}  // namespace wexlo
