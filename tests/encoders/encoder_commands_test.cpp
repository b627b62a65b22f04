// The two AC3 encoders' command lines and the channel list of the second.

#include "encoders/encoder_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "recorders.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tools/command_interpreter.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::RecordingLog;
using testing::RecordingRunner;
using testing::RecordingScript;
using testing::ScriptedMessages;
using testing::TempDir;
using Lines = std::vector<std::string>;

using EncoderCommands = testing::CommandFixture;

// The outFC name reaches the first encoder on its command line and the second only through its
// channel list, so names bound for the list must be checked as well. One script stands in for both
// encoders, so a single ran() covers both calls.
TEST_F(EncoderCommands, ValueWithADoubleQuoteIsRefusedAndNotRun) {
    RecordingScript program(dir, "program");
    state.ac3Path1 = program.path;
    state.ac3Path2 = program.path;
    const std::string bad = outDir + "/say \"hi\".wav";

    fields.outFC = bad;
    EXPECT_FALSE(encodeSurcode(context));
    EXPECT_FALSE(encodeBeSw(context));

    EXPECT_EQ(log.lines, Lines(2, unquotableText(bad)));
    EXPECT_FALSE(program.ran());
    // The refusal has to come before the list is opened for writing, or a file would be left
    // behind.
    EXPECT_FALSE(fileExists(fields.outMux));
}

TEST_F(EncoderCommands, SurcodeGetsEverySwitchWithItsPath) {
    // The blank in the script's name makes the quotes around the program path matter: without them
    // the interpreter would split the path in two.
    RecordingScript encoder(dir, "surcode enc");
    state.ac3Path1 = encoder.path;

    EXPECT_TRUE(encodeSurcode(context));

    // /Lf touches the opening quote, so the interpreter joins switch and path into one argument;
    // /Fx is followed by a blank and gives two. A path p thus arrives as /Lfp, but as /Fx and then
    // p.
    const std::string line = "\"" + encoder.path + "\" /Lf\"" + fields.outFL + "\" /Rf\"" + fields.outFR + "\" /C\"" +
                             fields.outFC + "\" /Ls\"" + fields.outSL + "\" /Rs\"" + fields.outSR + "\" /Fx \"" +
                             fields.outLFE + "\" /o\"" + fields.outAc3_1 + "\"";
    EXPECT_EQ(state.commandLine, line);
    EXPECT_EQ(log.lines, Lines{line});
    EXPECT_EQ(encoder.arguments(),
              (Lines{"/Lf" + fields.outFL, "/Rf" + fields.outFR, "/C" + fields.outFC, "/Ls" + fields.outSL,
                     "/Rs" + fields.outSR, "/Fx", fields.outLFE, "/o" + fields.outAc3_1}));
}

// The script's third argument, $3, is the channel list, after -core( and -input. Its copy proves
// the list was complete before the encoder started, which reading outMux afterwards could not
// show.
TEST_F(EncoderCommands, BeSwGetsTheChannelListWrittenAfresh) {
    // The encoder keeps a copy of the list as it found it.
    RecordingScript encoder(dir, "besw enc", 0, "cp \"$3\" '" + dir.file("seen.mux") + "'");
    state.ac3Path2 = encoder.path;
    // Old content must vanish: appending, or overwriting a longer file without truncating it,
    // would leave x characters behind and fail both comparisons below.
    testing::writeFile(fields.outMux, std::string(500, 'x'));

    EXPECT_TRUE(encodeBeSw(context));

    const std::string line = "\"" + encoder.path + "\" -core( -input \"" + fields.outMux + "\" -output \"" +
                             fields.outAc3_2 + "\"  ) -ac3enc( -b 448 -6ch -intel )";
    EXPECT_EQ(state.commandLine, line);
    EXPECT_EQ(log.lines, Lines{line});
    EXPECT_EQ(encoder.arguments(), (Lines{"-core(", "-input", fields.outMux, "-output", fields.outAc3_2, ")",
                                          "-ac3enc(", "-b", "448", "-6ch", "-intel", ")"}));
    // The list puts FC between FL and FR, unlike the first encoder's switches, and its last line
    // ends in CR LF too.
    const std::string list = "\"" + fields.outFL + "\"\r\n\"" + fields.outFC + "\"\r\n\"" + fields.outFR + "\"\r\n\"" +
                             fields.outSL + "\"\r\n\"" + fields.outSR + "\"\r\n\"" + fields.outLFE + "\"\r\n";
    EXPECT_EQ(readFile(fields.outMux), list);
    EXPECT_EQ(readFile(dir.file("seen.mux")), list);
    EXPECT_TRUE(messages.fileErrors.empty());
}

TEST_F(EncoderCommands, EncoderFailuresGetALineAfterTheCommandLine) {
    const std::string missing = dir.file("no encoder");
    state.ac3Path1 = missing;
    EXPECT_FALSE(encodeSurcode(context));
    // Fatal, because the indexing below would read past the end of a shorter log.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], state.commandLine);
    EXPECT_EQ(log.lines[1], "Could not start " + missing + ": " + std::strerror(ENOENT));

    // The list is still written when the encoder then fails.
    log.lines.clear();
    // The third argument is the status the script exits with, which the log line then quotes.
    RecordingScript failing(dir, "besw enc", 3);
    state.ac3Path2 = failing.path;
    EXPECT_FALSE(encodeBeSw(context));
    EXPECT_EQ(log.lines, (Lines{state.commandLine, failing.path + " ended with exit status 3"}));
    EXPECT_TRUE(fileExists(fields.outMux));
}

TEST_F(EncoderCommands, ChannelListThatCannotBeWrittenIsReportedAndTheEncoderNotRun) {
    RecordingScript encoder(dir, "besw enc");
    state.ac3Path2 = encoder.path;
    std::filesystem::create_directory(dir.file("a folder.mux"));
    const struct {
        const char* name;
        std::string outMux;
        // A missing parent folder counts as NotFound. The script is a regular file, so a path
        // beneath it fails in another way and counts as InvalidPath.
        FileError::Kind kind;
    } cases[] = {
        {"folder that does not exist", dir.file("nowhere/movie.mux"), FileError::Kind::NotFound},
        {"name of a folder", dir.file("a folder.mux"), FileError::Kind::InvalidPath},
        {"file used as a folder", encoder.path + "/movie.mux", FileError::Kind::InvalidPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.fileErrors.clear();
        // A marker text: it survives only if the command line is stored after the list has been
        // written.
        state.commandLine = "earlier";
        fields.outMux = c.outMux;
        EXPECT_FALSE(encodeBeSw(context));
        ASSERT_EQ(messages.fileErrors.size(), 1u);
        EXPECT_EQ(messages.fileErrors[0].kind, c.kind);
        EXPECT_EQ(messages.fileErrors[0].path, c.outMux);
        EXPECT_EQ(state.commandLine, "earlier");
    }
    // The log is not cleared between rows, so this covers them together: a list failure goes to
    // messages and not to the log.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(encoder.ran());
}

TEST(EncoderGuard, NothingHappensWithoutTheFrontNames) {
    TempDir dir;
    ProjectState state;
    state.ac3Path1 = "enc1";
    state.ac3Path2 = "enc2";
    state.commandLine = "earlier";
    WindowFields fields;
    // Fill in the output names first and then empty just outFL and outFR, so that those two are
    // what stops the calls.
    testing::setOutputNames(fields, dir.path().string());
    fields.outFL.clear();
    fields.outFR.clear();
    RecordingLog log;
    ScriptedMessages messages;
    RecordingRunner runner;
    // The context refers to these objects and does not copy them: outFR, assigned further down,
    // takes effect without building a new context.
    RunContext context{state, fields, log, messages, runner};

    EXPECT_FALSE(encodeSurcode(context));
    EXPECT_FALSE(encodeBeSw(context));

    EXPECT_TRUE(runner.lines.empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(messages.fileErrors.empty());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(state.commandLine, "earlier");
    EXPECT_FALSE(fileExists(fields.outMux));

    // One of the two front names is enough to go on.
    fields.outFR = dir.file("movie_FR.wav");
    EXPECT_TRUE(encodeSurcode(context));
    EXPECT_TRUE(encodeBeSw(context));
    EXPECT_EQ(runner.lines.size(), 2u);
}

// The AC3 values the user may set: each encoder's line gains its own options
// only for the values that are set.
struct Ac3ValuesCase {
    const char* name;
    std::string bitRate;
    std::string dialNorm;
    Lines switchesTail;  // after /o<file>
    Lines muxAc3Enc;     // inside -ac3enc( ... )
};

// The first encoder's line gains a switch only for a value that is set, while the second's always
// has -b, with 448 when no rate is set. With 32 and -1 the first gets /b32 /dn-1 and the second -b
// 32 and -dialnorm -1.
const Ac3ValuesCase kAc3Values[] = {
    {"NeitherSet", "", "", {}, {"-b", "448", "-6ch", "-intel"}},
    {"BitRateOnly", "640", "", {"/b640"}, {"-b", "640", "-6ch", "-intel"}},
    {"DialNormOnly", "", "-27", {"/dn-27"}, {"-b", "448", "-6ch", "-intel", "-dialnorm", "-27"}},
    {"Both", "32", "-1", {"/b32", "/dn-1"}, {"-b", "32", "-6ch", "-intel", "-dialnorm", "-1"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would show the row as raw bytes.
void PrintTo(const Ac3ValuesCase& row, std::ostream* out) { *out << row.name; }

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class Ac3Values : public EncoderCommands, public ::testing::WithParamInterface<Ac3ValuesCase> {};

TEST_P(Ac3Values, EachEncoderGetsTheValuesThatAreSetInItsOwnForm) {
    const Ac3ValuesCase& row = GetParam();
    RecordingScript surcode(dir, "surcode enc");
    RecordingScript besw(dir, "besw enc");
    state.ac3Path1 = surcode.path;
    state.ac3Path2 = besw.path;
    state.ac3BitRate = row.bitRate;
    state.dialNorm = row.dialNorm;

    ASSERT_TRUE(encodeSurcode(context));
    Lines switches{"/Lf" + fields.outFL, "/Rf" + fields.outFR,  "/C" + fields.outFC,
                   "/Ls" + fields.outSL, "/Rs" + fields.outSR,  "/Fx",
                   fields.outLFE,        "/o" + fields.outAc3_1};
    switches.insert(switches.end(), row.switchesTail.begin(), row.switchesTail.end());
    EXPECT_EQ(surcode.arguments(), switches);

    ASSERT_TRUE(encodeBeSw(context));
    Lines mux{"-core(", "-input", fields.outMux, "-output", fields.outAc3_2, ")", "-ac3enc("};
    mux.insert(mux.end(), row.muxAc3Enc.begin(), row.muxAc3Enc.end());
    mux.push_back(")");
    EXPECT_EQ(besw.arguments(), mux);
    // One command line per encoder and nothing else, so neither logged a failure.
    EXPECT_EQ(log.lines.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Settings, Ac3Values, ::testing::ValuesIn(kAc3Values),
                         [](const ::testing::TestParamInfo<Ac3ValuesCase>& row) { return row.param.name; });

TEST_F(EncoderCommands, InvalidAc3ValuesAreRefusedBeforeAnyLineIsBuilt) {
    RecordingScript program(dir, "program");
    state.ac3Path1 = program.path;
    state.ac3Path2 = program.path;
    const struct {
        const char* bitRate;
        const char* dialNorm;
        // Only the beginning of the reason: the first row of each kind spells out more of the
        // sentence, the others stop after the quoted value.
        const char* reason;
    } cases[] = {
        {"500", "", "the AC3 bit rate \"500\" is not one an AC3 stream can carry"},
        {"704", "", "the AC3 bit rate \"704\""},
        {"448 ", "", "the AC3 bit rate \"448 \""},
        {"448\" /oevil", "", "the AC3 bit rate \"448\" /oevil\""},
        {"", "0", "the dialogue normalisation \"0\" is not a whole number of dB from -31 to -1"},
        {"", "-32", "the dialogue normalisation \"-32\""},
        {"", "27", "the dialogue normalisation \"27\""},
        {"448", "-2.5", "the dialogue normalisation \"-2.5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bitRate) + " / " + c.dialNorm);
        log.lines.clear();
        state.commandLine = "earlier";
        // Values are judged whole, not up to the first odd character: "448 " is refused for its
        // trailing blank although 448 is a valid rate.
        state.ac3BitRate = c.bitRate;
        state.dialNorm = c.dialNorm;
        EXPECT_FALSE(encodeSurcode(context));
        EXPECT_FALSE(encodeBeSw(context));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], log.lines[1]);
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the line.
        EXPECT_EQ(log.lines[0].rfind(std::string("Refused to run the command: ") + c.reason, 0), 0u) << log.lines[0];
        EXPECT_EQ(state.commandLine, "earlier");
    }
    EXPECT_FALSE(program.ran());
    EXPECT_FALSE(fileExists(fields.outMux));
}

}  // namespace
}  // namespace wexlo
