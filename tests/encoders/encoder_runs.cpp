/*
 * Builds what a test needs to run either AC3 program directly: six tone files, a channel list and
 * the two argument vectors. The same array of file names feeds WriteChannelTones, SwitchCommand
 * and WriteChannelList, so its index order must agree with kNames throughout. For the second
 * program the list has to be written before the command from MuxCommand is run, as that command
 * only names it.
 */
#include "encoder_runs.h"

#include <fstream>
#include <stdexcept>

namespace wexlo::testing {

std::array<std::string, 6> WriteChannelTones(const TempDir& dir, const ToneFile& tone) {
    std::array<std::string, 6> files;
    for (std::size_t c = 0; c < files.size(); ++c) {
        files[c] = dir.file(std::string(kNames[c]) + " channel.wav");
        // Work on a copy, so that the caller's length, rate and format hold for each channel and
        // only the frequency changes.
        ToneFile channelTone = tone;
        channelTone.frequency = kToneHz[c];
        WriteToneWav(files[c], channelTone);
    }
    return files;
}

std::vector<std::string> SwitchCommand(const std::array<std::string, 6>& files, const std::string& output,
                                       const std::vector<std::string>& more) {
    // Switch order differs from index order: files[3], the LFE file, comes after SL and SR and is
    // an argument of its own behind /Fx.
    std::vector<std::string> command{WEXLO_AC3_SWITCHES,
                                     "/Lf" + files[0],
                                     "/Rf" + files[1],
                                     "/C" + files[2],
                                     "/Ls" + files[4],
                                     "/Rs" + files[5],
                                     "/Fx",
                                     files[3],
                                     "/o" + output};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

std::vector<std::string> MuxCommand(const std::string& channelList, const std::string& output, const std::string& kbps,
                                    const std::vector<std::string>& more) {
    std::vector<std::string> command{WEXLO_AC3_MUX, "-core(",   "-input", channelList, "-output", output,
                                     ")",           "-ac3enc(", "-b",     kbps,        "-6ch",    "-intel"};
    command.insert(command.end(), more.begin(), more.end());
    command.push_back(")");
    return command;
}

void WriteChannelList(const std::string& path, const std::array<std::string, 6>& files, const std::string& lineEnd) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string* file : {&files[0], &files[2], &files[1], &files[4], &files[5], &files[3]}) {
        out << '"' << *file << '"' << lineEnd;
    }
    // Checked once after the loop, since a failed stream stays failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace wexlo::testing
