#include "encoders/switch_arguments.h"

#include <array>
#include <cstddef>

namespace wexlo {

namespace {

struct Switch {
    const char* text;
    std::size_t slot;  // a channel, or kOutputSlot
    const char* what;
};

constexpr std::size_t kOutputSlot = kAc3Channels;

// None of these is the start of another, so the first match is the only one.
constexpr std::array<Switch, 7> kSwitches{{
    {"/Lf", kFL, "the front left file"},
    {"/Rf", kFR, "the front right file"},
    {"/C", kFC, "the centre file"},
    {"/Ls", kSL, "the surround left file"},
    {"/Rs", kSR, "the surround right file"},
    {"/Fx", kLFE, "the LFE file"},
    {"/o", kOutputSlot, "the AC3 file to write"},
}};

constexpr std::size_t kSeparateValue = 5;  // /Fx: its path is the next argument

}  // namespace

bool ParseSwitchArguments(const std::vector<std::string>& args, Ac3Job& job, std::string& error) {
    std::array<bool, kSwitches.size()> seen{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::size_t found = kSwitches.size();
        for (std::size_t s = 0; s < kSwitches.size(); ++s) {
            if (arg.rfind(kSwitches[s].text, 0) == 0) found = s;
        }
        if (found == kSwitches.size()) {
            error = "unknown switch \"" + arg + "\"";
            return false;
        }
        const Switch& sw = kSwitches[found];
        std::string value;
        if (found == kSeparateValue) {
            if (arg != sw.text) {
                error = std::string(sw.text) + " takes " + sw.what + " as the next argument, not in \"" + arg + "\"";
                return false;
            }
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
        (sw.slot == kOutputSlot ? job.outputFile : job.channelFiles[sw.slot]) = value;
    }
    for (std::size_t s = 0; s < kSwitches.size(); ++s) {
        if (!seen[s]) {
            error = std::string("missing ") + kSwitches[s].text + " (" + kSwitches[s].what + ")";
            return false;
        }
    }
    job.bitRateKbps = kDefaultAc3BitRate;
    return true;
}

}  // namespace wexlo
