// The two command-line forms and the channel list, parsed in process.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "encoders/mux_arguments.h"
#include "encoders/switch_arguments.h"
#include "temp_dir.h"
#include "tools/command_interpreter.h"

namespace wexlo {
namespace {

using Files = std::array<std::string, kAc3Channels>;

// One spelling of the same six-line list. The name becomes the last part of the test's name, so it
// may hold only letters and digits, and the text is written to disk byte for byte.
struct ListCase {
    const char* name;
    std::string text;
};

// The list's lines are FL, FC, FR, SL, SR, LFE; the job's order is FL FR FC LFE SL SR.
const ListCase kLists[] = {
    {"CrLf",
     "\"/a/fl.wav\"\r\n\"/a/fc.wav\"\r\n\"/a/fr.wav\"\r\n\"/a/s l.wav\"\r\n\"/a/sr.wav\"\r\n\"/a/lfe.wav\"\r\n"},
    {"Lf", "\"/a/fl.wav\"\n\"/a/fc.wav\"\n\"/a/fr.wav\"\n\"/a/s l.wav\"\n\"/a/sr.wav\"\n\"/a/lfe.wav\"\n"},
    {"NoFinalLineEnd",
     "\"/a/fl.wav\"\r\n\"/a/fc.wav\"\r\n\"/a/fr.wav\"\r\n\"/a/s l.wav\"\r\n\"/a/sr.wav\"\r\n\"/a/lfe.wav\""},
};

// GoogleTest finds this by argument-dependent lookup and prints the short name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

// The leading :: matters here: inside wexlo a plain testing:: means the project's own namespace,
// as in testing::TempDir below, and not GoogleTest's.
class ChannelList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ChannelList, GivesTheFilesInEncoderOrder) {
    testing::TempDir dir;
    const std::string path = dir.file("movie.mux");
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before it is read. Binary mode keeps the line ends exactly as the case spells them.
    std::ofstream(path, std::ios::binary) << GetParam().text;

    Files files;
    std::string error;
    ASSERT_TRUE(ReadChannelList(path, files, error)) << error;
    EXPECT_EQ(files, (Files{"/a/fl.wav", "/a/fr.wav", "/a/fc.wav", "/a/lfe.wav", "/a/s l.wav", "/a/sr.wav"}));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ChannelList, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& row) { return row.param.name; });

// A plain TEST can share the fixture's name because the parameterised tests are registered with
// the LineEnds/ prefix.
TEST(ChannelList, RefusesABlankLineAndAQuoteInsideAPath) {
    testing::TempDir dir;
    const std::string path = dir.file("movie.mux");
    // Five good lines, so that whatever follows them is the one thing wrong with the list.
    const std::string five = "\"1\"\n\"2\"\n\"3\"\n\"4\"\n\"5\"\n";
    // In turn: a blank line before the sixth path, a quote in the middle of the sixth path, and a
    // sixth path that is empty.
    for (const std::string& text : {five + "\n\"6\"\n", five + "\"6\"6\"\n", five + "\"\"\n"}) {
        std::ofstream(path, std::ios::binary) << text;
        Files files;
        // Declared inside the loop so that a message from the previous text cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(ReadChannelList(path, files, error)) << text;
        EXPECT_NE(error.find("the channel list"), std::string::npos) << error;
    }
}

TEST(MuxArguments, TakesTheLineTheWindowBuildsAndDefaultsTheBitRate) {
    MuxCommand command;
    std::string error;
    ASSERT_TRUE(ParseMuxArguments({"-core(", "-input", "/m/a b.mux", "-output", "/m/a b.ac3", ")", "-ac3enc(", "-b",
                                   "640", "-6ch", "-intel", ")"},
                                  command, error))
        << error;
    EXPECT_EQ(command.channelList, "/m/a b.mux");
    EXPECT_EQ(command.outputFile, "/m/a b.ac3");
    EXPECT_EQ(command.bitRateKbps, 640);

    // The same command object is parsed into again and still holds 640, so 448 shows that the
    // parser sets the default itself. This line also gives -output before -input.
    ASSERT_TRUE(ParseMuxArguments({"-core(", "-output", "o.ac3", "-input", "l.mux", ")", "-ac3enc(", "-6ch", ")"},
                                  command, error))
        << error;
    EXPECT_EQ(command.bitRateKbps, 448);
}

TEST(MuxArguments, NeedsSixChannels) {
    MuxCommand command;
    std::string error;
    EXPECT_FALSE(ParseMuxArguments(
        {"-core(", "-input", "l.mux", "-output", "o.ac3", ")", "-ac3enc(", "-b", "448", "-intel", ")"}, command,
        error));
    EXPECT_NE(error.find("-6ch"), std::string::npos) << error;
}

TEST(SwitchArguments, MapsEachSwitchToItsChannel) {
    Ac3Job job;
    std::string error;
    ASSERT_TRUE(ParseSwitchArguments({"/Lf/m/a b_FL.wav", "/Rf/m/a b_FR.wav", "/C/m/a b_FC.wav", "/Ls/m/a b_SL.wav",
                                      "/Rs/m/a b_SR.wav", "/Fx", "/m/a b_LFE.wav", "/o/m/a b.ac3"},
                                     job, error))
        << error;
    EXPECT_EQ(job.channelFiles, (Files{"/m/a b_FL.wav", "/m/a b_FR.wav", "/m/a b_FC.wav", "/m/a b_LFE.wav",
                                       "/m/a b_SL.wav", "/m/a b_SR.wav"}));
    EXPECT_EQ(job.outputFile, "/m/a b.ac3");
    EXPECT_EQ(job.bitRateKbps, 448);
}

TEST(SwitchArguments, RefusesASwitchGivenTwiceAndFxWithItsPathAttached) {
    Ac3Job job;
    std::string error;
    const std::vector<std::string> good{"/Lffl", "/Rffr", "/Cfc", "/Lssl", "/Rssr", "/Fx", "lfe", "/oout"};
    auto twice = good;
    twice.push_back("/Cother");
    // The second /C names another file, and the parser must refuse it instead of letting either
    // path win.
    EXPECT_FALSE(ParseSwitchArguments(twice, job, error));
    EXPECT_EQ(error, "/C is given twice");

    auto attached = good;
    // Removes elements 5 and 6, "/Fx" and "lfe", since the end of the range is exclusive. With
    // "/Fxlfe" added, the attached path is the only difference from the good line.
    attached.erase(attached.begin() + 5, attached.begin() + 7);
    attached.push_back("/Fxlfe");
    EXPECT_FALSE(ParseSwitchArguments(attached, job, error));
    EXPECT_NE(error.find("next argument"), std::string::npos) << error;
}

// The lines the window's two encoder commands build, split by our command interpreter.
TEST(InterpreterLines, BothFormsParseAsTheInterpreterSplitsThem) {
    const std::string base = "/my music/movie";
    // The quotes open after the switch letters, as in /Lf"...", so the splitter has to join the
    // switch and the quoted path into one argument although the path contains a space.
    const std::string surcode = "\"/usr/bin/enc\" /Lf\"" + base + "_FL.wav\" /Rf\"" + base + "_FR.wav\" /C\"" + base +
                                "_FC.wav\" /Ls\"" + base + "_SL.wav\" /Rs\"" + base + "_SR.wav\" /Fx \"" + base +
                                "_LFE.wav\" /o\"" + base + ".ac3\"";
    std::vector<std::string> args = splitCommandLine(surcode);
    ASSERT_FALSE(args.empty());
    // The first argument is the program's own path, which the parsers do not expect. The ASSERT
    // before it matters because erasing from an empty vector is undefined.
    args.erase(args.begin());
    Ac3Job job;
    std::string error;
    ASSERT_TRUE(ParseSwitchArguments(args, job, error)) << error;
    EXPECT_EQ(job.channelFiles[kLFE], base + "_LFE.wav");
    EXPECT_EQ(job.channelFiles[kSR], base + "_SR.wav");
    EXPECT_EQ(job.outputFile, base + ".ac3");

    const std::string besw = "\"/usr/bin/enc\" -core( -input \"" + base + ".mux\" -output \"" + base +
                             ".ac3\"  ) -ac3enc( -b 448 -6ch -intel )";
    args = splitCommandLine(besw);
    ASSERT_FALSE(args.empty());
    args.erase(args.begin());
    MuxCommand command;
    ASSERT_TRUE(ParseMuxArguments(args, command, error)) << error;
    EXPECT_EQ(command.channelList, base + ".mux");
    EXPECT_EQ(command.outputFile, base + ".ac3");
    EXPECT_EQ(command.bitRateKbps, 448);
}

// The optional bit rate and dialogue normalisation of both forms.
struct OptionCase {
    const char* name;
    std::vector<std::string> switches;  // after the seven required switches
    std::vector<std::string> ac3enc;    // inside -ac3enc( ... ), after -6ch
    // The expected results are shared by both forms: each row states one setting in two spellings.
    int kbps;
    int dialNorm;
};

// Covers the defaults and both ends of each range. The rate of 32 is accepted by the parsers,
// although encoding six channels at it fails, as the BitRateTooLowForSixChannels case of the
// program tests expects.
const OptionCase kOptions[] = {
    {"Defaults", {}, {}, 448, -31},
    {"HighestBitRate", {"/b640"}, {"-b", "640"}, 640, -31},
    {"LowestBitRate", {"/b32"}, {"-b", "32"}, 32, -31},
    {"DialNormBounds", {"/dn-1"}, {"-dialnorm", "-1"}, 448, -1},
    {"BothBeforeTheFiles", {"/dn-31", "/b96"}, {"-dialnorm", "-31", "-b", "96"}, 96, -31},
};

void PrintTo(const OptionCase& row, std::ostream* out) { *out << row.name; }

class Ac3Options : public ::testing::TestWithParam<OptionCase> {};

// Seven switches in eight elements, because /Fx takes its path from the element after it.
const std::vector<std::string> kRequiredSwitches{"/Lffl", "/Rffr", "/Cfc", "/Lssl", "/Rssr", "/Fx", "lfe", "/oout"};

TEST_P(Ac3Options, BothFormsTakeThem) {
    const OptionCase& row = GetParam();
    // The optional switches go in front of the required ones here, so /b and /dn are read before
    // any file is named.
    std::vector<std::string> args = row.switches;
    args.insert(args.end(), kRequiredSwitches.begin(), kRequiredSwitches.end());
    Ac3Job job;
    std::string error;
    ASSERT_TRUE(ParseSwitchArguments(args, job, error)) << error;
    EXPECT_EQ(job.bitRateKbps, row.kbps);
    EXPECT_EQ(job.dialNorm, row.dialNorm);

    args = {"-core(", "-input", "l.mux", "-output", "o.ac3", ")", "-ac3enc(", "-6ch"};
    args.insert(args.end(), row.ac3enc.begin(), row.ac3enc.end());
    // The closing parenthesis is added after the row's options, which must lie inside the -ac3enc(
    // group.
    args.push_back(")");
    MuxCommand command;
    ASSERT_TRUE(ParseMuxArguments(args, command, error)) << error;
    EXPECT_EQ(command.bitRateKbps, row.kbps);
    EXPECT_EQ(command.dialNorm, row.dialNorm);
}

INSTANTIATE_TEST_SUITE_P(Values, Ac3Options, ::testing::ValuesIn(kOptions),
                         [](const ::testing::TestParamInfo<OptionCase>& row) { return row.param.name; });

struct BadOptionCase {
    const char* name;
    std::vector<std::string> switches;
    std::vector<std::string> ac3enc;
    const char* switchError;  // the start of the message
    const char* muxError;
};

const BadOptionCase kBadOptions[] = {
    {"BitRateNotInTheSet",
     {"/b500"},
     {"-b", "500"},
     "/b500: the AC3 bit rate \"500\" is not one",
     "-b 500: the AC3 bit rate \"500\" is not one"},
    {"BitRateAbove640", {"/b768"}, {"-b", "768"}, "/b768: the AC3 bit rate", "-b 768: the AC3 bit rate"},
    {"DialNormZero",
     {"/dn0"},
     {"-dialnorm", "0"},
     "/dn0: the dialogue normalisation \"0\" is not a whole number",
     "-dialnorm 0: the dialogue normalisation"},
    {"DialNormBelowRange", {"/dn-32"}, {"-dialnorm", "-32"}, "/dn-32: the dialogue", "-dialnorm -32: the dialogue"},
    {"DialNormPositive", {"/dn27"}, {"-dialnorm", "27"}, "/dn27: the dialogue", "-dialnorm 27: the dialogue"},
    {"DialNormNotANumber", {"/dnloud"}, {"-dialnorm", "loud"}, "/dnloud: the dialogue", "-dialnorm loud: the dialogue"},
    {"DialNormWithoutValue",
     {"/dn"},
     {"-dialnorm", ")"},
     "/dn needs a dialogue normalisation",
     "-dialnorm needs a value"},
    {"GivenTwice",
     {"/b640", "/b448"},
     {"-dialnorm", "-2", "-dialnorm", "-3"},
     "/b is given twice",
     "-dialnorm is given twice"},
};

void PrintTo(const BadOptionCase& row, std::ostream* out) { *out << row.name; }

class BadAc3Options : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadAc3Options, AreRefusedWithTheReason) {
    const BadOptionCase& row = GetParam();
    std::vector<std::string> args = kRequiredSwitches;
    args.insert(args.end(), row.switches.begin(), row.switches.end());
    Ac3Job job;
    std::string error;
    EXPECT_FALSE(ParseSwitchArguments(args, job, error));
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test; text found further on gives npos and fails.
    EXPECT_EQ(error.rfind(row.switchError, 0), 0u) << error;

    args = {"-core(", "-input", "l.mux", "-output", "o.ac3", ")", "-ac3enc(", "-6ch"};
    args.insert(args.end(), row.ac3enc.begin(), row.ac3enc.end());
    // The row for a missing value ends with ")" itself, so that the parenthesis stands where the
    // value belongs. Adding another would change what is being tested.
    if (args.back() != ")") args.push_back(")");
    MuxCommand command;
    EXPECT_FALSE(ParseMuxArguments(args, command, error));
    // The error string is reused from the first parse, but the expected mux messages start with
    // "-" and the switch messages with "/", so a leftover message cannot pass.
    EXPECT_EQ(error.rfind(row.muxError, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Values, BadAc3Options, ::testing::ValuesIn(kBadOptions),
                         [](const ::testing::TestParamInfo<BadOptionCase>& row) { return row.param.name; });

}  // namespace
}  // namespace wexlo
