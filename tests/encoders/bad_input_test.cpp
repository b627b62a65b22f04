// Bad input to either AC3 program: a clear message on standard error, a non-zero exit,
// and no AC3 file left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/replace_file.h"
#include "encoder_runs.h"
#include "process_run.h"
#include "temp_dir.h"

namespace wexlo::testing {
namespace {

// The working set of one case. A case may alter the paths or rewrite the files on disk before it
// builds its command line. The directory is held by reference and must outlive this object.
struct Inputs {
    const TempDir& dir;
    std::array<std::string, 6> files;  // six good files: 48 kHz, 16 bits, mono
    std::string list;                  // a good channel list naming them
    std::string output;
};

struct BadInputCase {
    const char* name;
    // Takes the inputs by non-const reference because many cases first spoil one of them, then
    // return the complete command, program included.
    std::function<std::vector<std::string>(Inputs&)> command;
    // Text that must appear somewhere in standard error.
    const char* message;
};

// Writes a new file and points the channel at it; the good file stays on disk. A channel list
// written earlier still names the good file, so a case for the grouped form has to write its list
// again afterwards.
void Replace(Inputs& inputs, std::size_t channel, const ToneFile& tone) {
    inputs.files[channel] = inputs.dir.file(std::string("odd ") + kNames[channel] + ".wav");
    WriteToneWav(inputs.files[channel], tone);
}

// Changes nothing but the length and the rate, so a case built on it has a single fault.
ToneFile WithRate(unsigned rate) {
    ToneFile tone;
    tone.seconds = 0.2;
    tone.sampleRate = rate;
    return tone;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const BadInputCase kCases[] = {
    {"UnknownSwitch",
     [](Inputs& s) {
         auto command = SwitchCommand(s.files, s.output);
         command.push_back("/X");
         return command;
     },
     "unknown switch \"/X\""},
    {"SwitchWithoutItsPath",
     [](Inputs& s) {
         auto command = SwitchCommand(s.files, s.output);
         command[3] = "/C";
         return command;
     },
     "/C needs the centre file"},
    {"FxAsTheLastArgument",
     [](Inputs& s) {
         auto command = SwitchCommand(s.files, s.output);
         // Takes out /Fx together with its path, then puts /Fx back at the very end, where no
         // argument follows it.
         command.erase(command.begin() + 6, command.begin() + 8);
         command.push_back("/Fx");
         return command;
     },
     "/Fx needs the LFE file"},
    {"SwitchLeftOut",
     [](Inputs& s) {
         auto command = SwitchCommand(s.files, s.output);
         command.erase(command.begin() + 5);
         return command;
     },
     "missing /Rs"},
    {"MissingFile",
     [](Inputs& s) {
         s.files[1] = s.dir.file("nowhere.wav");
         return SwitchCommand(s.files, s.output);
     },
     "cannot open the FR file"},
    {"NotAWavFile",
     [](Inputs& s) {
         s.files[2] = s.dir.file("notes.wav");
         WriteText(s.files[2], "these are not samples\n");
         return SwitchCommand(s.files, s.output);
     },
     "the FC file"},
    {"RateAc3CannotCarry",
     [](Inputs& s) {
         // All other files stay at 48 kHz, so the message must be about a rate that AC3 does not
         // have, not about a mixture of rates.
         Replace(s, 4, WithRate(22050));
         return SwitchCommand(s.files, s.output);
     },
     "sample rate of 22050 Hz"},
    {"MixedRates",
     [](Inputs& s) {
         // AC3 does carry 44.1 kHz; the fault is only that the other five files have 48 kHz.
         Replace(s, 1, WithRate(44100));
         return SwitchCommand(s.files, s.output);
     },
     "same sample rate"},
    {"StereoFile",
     [](Inputs& s) {
         ToneFile stereo = WithRate(48000);
         stereo.channels = 2;
         Replace(s, 3, stereo);
         return SwitchCommand(s.files, s.output);
     },
     "must be mono"},
    {"MissingChannelList", [](Inputs& s) { return MuxCommand(s.dir.file("none.mux"), s.output); },
     "cannot open the channel list"},
    {"ChannelListOfFiveLines",
     [](Inputs& s) {
         WriteText(s.list, "\"" + s.files[0] + "\"\r\n\"" + s.files[1] + "\"\r\n\"" + s.files[2] + "\"\r\n\"" +
                               s.files[3] + "\"\r\n\"" + s.files[4] + "\"\r\n");
         return MuxCommand(s.list, s.output);
     },
     "has 5 lines"},
    {"ChannelListLineWithoutQuotes",
     [](Inputs& s) {
         WriteChannelList(s.list, s.files);
         std::ifstream in(s.list, std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         const auto second = text.find("\r\n") + 2;
         text.erase(second, 1);  // the opening quote of line 2
         WriteText(s.list, text);
         return MuxCommand(s.list, s.output);
     },
     "line 2 of the channel list"},
    {"ChannelListNamingAFileOfAnotherRate",
     [](Inputs& s) {
         Replace(s, 2, WithRate(32000));
         WriteChannelList(s.list, s.files);
         return MuxCommand(s.list, s.output);
     },
     "same sample rate"},
    {"BitRateAc3CannotCarry", [](Inputs& s) { return MuxCommand(s.list, s.output, "450"); },
     "is not one an AC3 stream can carry"},
    {"BitRateTooLowForSixChannels", [](Inputs& s) { return MuxCommand(s.list, s.output, "32"); }, "failed at 32 kb/s"},
    {"BitRateNotANumber", [](Inputs& s) { return MuxCommand(s.list, s.output, "448k"); },
     "is not one an AC3 stream can carry"},
    {"UnknownOption",
     [](Inputs& s) {
         auto command = MuxCommand(s.list, s.output);
         command.insert(command.end() - 1, "-fast");
         return command;
     },
     "unknown option \"-fast\""},
    {"OutputWithoutValue",
     [](Inputs& s) {
         auto command = MuxCommand(s.list, s.output);
         command.erase(command.begin() + 5);
         return command;
     },
     "-output needs a value"},
    {"GroupNotClosed",
     [](Inputs& s) {
         auto command = MuxCommand(s.list, s.output);
         command.pop_back();
         return command;
     },
     "-ac3enc( is not closed"},
};

void PrintTo(const BadInputCase& row, std::ostream* out) { *out << row.name; }

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, FailsWithAMessageAndWritesNoAc3File) {
    TempDir dir;
    ToneFile tone;
    tone.seconds = 0.2;
    // All cases start from complete, good inputs with a valid list, so the single change made by
    // the case is what causes the failure.
    Inputs inputs{dir, WriteChannelTones(dir, tone), dir.file("movie.mux"), dir.file("movie.ac3")};
    WriteChannelList(inputs.list, inputs.files);

    // The case's function runs first and may change files on disk; the program starts only once
    // they are in place.
    const ProcessResult run = RunProcess(GetParam().command(inputs), dir.path());

    // Accepting just 1 and 2, not any non-zero code, keeps a crash from counting as a proper
    // refusal.
    EXPECT_THAT(run.exitCode, ::testing::AnyOf(1, 2)) << "not a failure the program reported itself";
    EXPECT_THAT(run.err, ::testing::HasSubstr(GetParam().message));
    EXPECT_FALSE(std::filesystem::exists(inputs.output));
    // The staging file must be gone as well, since a partly written one would be a leftover too.
    EXPECT_FALSE(std::filesystem::exists(stagingPathFor(inputs.output)));
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& row) { return row.param.name; });

// A file that cannot be opened gives an empty string, so a deleted input also differs from the
// contents saved earlier.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An output named like an input would replace that WAV file with AC3 data; a
// folder cannot be an AC3 file. Both are refused before anything is encoded.
TEST(BadOutput, AnInputOrAFolderIsRefusedAndLeftAsItWas) {
    TempDir dir;
    ToneFile tone;
    tone.seconds = 0.2;
    const auto files = WriteChannelTones(dir, tone);
    WriteChannelList(dir.file("movie.mux"), files);
    std::filesystem::create_directory(dir.file("folder.ac3"));
    const std::string fcBefore = Contents(files[2]);
    const struct {
        std::vector<std::string> command;
        const char* message;
    } cases[] = {
        {SwitchCommand(files, files[2]), "is the FC input"},
        {MuxCommand(dir.file("movie.mux"),
                    dir.path().string() + "/./" + std::filesystem::path(files[2]).filename().string()),
         "is the FC input"},
        {SwitchCommand(files, dir.file("folder.ac3")), "is a folder"},
        {MuxCommand(dir.file("movie.mux"), dir.file("folder.ac3")), "is a folder"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunProcess(c.command, dir.path());
        EXPECT_EQ(run.exitCode, 1) << c.command.front();
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.message));
        EXPECT_EQ(Contents(files[2]), fcBefore);
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.ac3")));
    }
}

}  // namespace
}  // namespace wexlo::testing
