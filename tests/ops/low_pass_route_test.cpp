// The low-pass through SoX's standard input and output gives what the file
// route gives, and a run gives the same bytes every time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ops/low_pass.h"
#include "recorders.h"
#include "riff_builder.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

struct KindCase {
    const char* name;
    std::uint16_t tag;  // as stored; extensible for the wider integers
    std::uint16_t bits;
};

// A tone with noise over it, two seconds at 8 kHz, stored as `kind` says.
Bytes samplesOf(const KindCase& kind) {
    // The fixed seed gives the same bytes on each call for a kind, so a difference between two
    // outputs comes from the low-pass and not from the input.
    std::mt19937 random(7);
    // The peak is at most 0.6 + 0.2 = 0.8, so no integer kind clips: at 16 bits that is about
    // 26214 of 32767.
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    Bytes out;
    for (int i = 0; i < 16000; ++i) {
        const double value = 0.6 * std::sin(2.0 * M_PI * 60.0 * i / 8000.0) + noise(random);
        // Extensible input holds plain integer PCM here, so 0xFFFE is treated as encoding 1; the
        // other tags stand for themselves.
        const std::uint16_t encoding = kind.tag == 0xFFFE ? 1 : kind.tag;
        if (encoding == 3 && kind.bits == 32) {
            const float f = static_cast<float>(value);
            std::uint32_t word;
            std::memcpy(&word, &f, 4);
            testing::Append32(out, word);
        } else if (encoding == 3) {
            std::uint64_t word;
            // The double goes out as two words, low half first, which is the order of a
            // little-endian 64-bit value.
            std::memcpy(&word, &value, 8);
            testing::Append32(out, static_cast<std::uint32_t>(word));
            testing::Append32(out, static_cast<std::uint32_t>(word >> 32));
        } else if (encoding == 6 || encoding == 7) {
            out.push_back(static_cast<std::uint8_t>(random()));  // every byte is a valid sample
        } else if (kind.bits == 8) {
            // 8-bit WAV samples are unsigned around 128: 0.8 gives 128 + 102 = 230, and -0.8 gives
            // 26.
            out.push_back(static_cast<std::uint8_t>(128 + std::lround(value * 127)));
        } else {
            // Full scale is 2^(bits - 1). At 16 bits 0.5 becomes 16384, or 0x4000, and is stored
            // low byte first as 00 40; a negative value comes out in two's complement, so -1 is FF
            // FF.
            const auto scaled = static_cast<std::int64_t>(std::llround(value * std::ldexp(1.0, kind.bits - 1)));
            for (int byte = 0; byte < kind.bits / 8; ++byte)
                out.push_back(static_cast<std::uint8_t>(scaled >> (8 * byte)));
        }
    }
    return out;
}

void writeInput(const std::string& path, const KindCase& kind, const Bytes& samples) {
    testing::Format format;
    format.tag = kind.tag;
    format.channels = 1;
    format.rate = 8000;
    format.bits = kind.bits;
    // The extensible format chunk has a 40-byte body, the plain one 16.
    format.size = kind.tag == 0xFFFE ? 40 : 16;
    ASSERT_TRUE(testing::WriteBytesTo(path, testing::SimpleWave(format, samples)));
}

struct Output {
    Bytes data;
    SampleKind kind = SampleKind::None;
    std::uint32_t mask = 0;
    std::uint32_t rate = 0;
};

// A file that does not open gives the defaults: no data, kind None, rate 0. A failed read empties
// the data but still fills in the other facts, so callers have to check the size or rate before
// they trust that two outputs are equal.
Output readOutput(const std::string& path) {
    Output output;
    WaveFile file;
    if (!file.OpenInput(path)) return output;
    output.data.resize(file.dataLength());
    if (!file.ReadBytes(output.data.data(), output.data.size())) output.data.clear();
    output.kind = file.sampleKind();
    output.mask = file.channelMask();
    output.rate = file.SampleRate();
    return output;
}

class LowPassRoutes : public testing::RunFixture, public ::testing::WithParamInterface<KindCase> {
protected:
    CommandInterpreter interpreter;
    // The context refers to the fixture's own state, fields and log, so what a test sets there
    // later reaches the operation, and what the operation logs can be read there.
    RunContext real{state, fields, log, messages, interpreter};

    void SetUp() override { state.soxPath = "sox"; }
};

TEST_P(LowPassRoutes, StreamsGiveTheSamplesAndTheLogOfTheFiles) {
    const KindCase& kind = GetParam();
    const std::string input = dir.file("in.wav");
    writeInput(input, kind, samplesOf(kind));
    // The LFE's own file, so that its header carries the LFE speaker where it has a mask.
    fields.outLFE = dir.file("files_LFE.wav");
    ASSERT_TRUE(LowPassWave(real, input, fields.outLFE, "120", LowPassRoute::Files));
    // Copied because the log is cleared before the second run.
    const std::vector<std::string> filesLog = log.lines;
    const Output files = readOutput(fields.outLFE);

    log.lines.clear();
    fs::create_directory(dir.file("streamed"));
    fields.outLFE = dir.file("streamed/files_LFE.wav");  // the same file name, for the same log
    ASSERT_TRUE(LowPassWave(real, input, fields.outLFE, "120", LowPassRoute::Streams)) << log.lines.back();
    const Output streamed = readOutput(fields.outLFE);

    // Two empty outputs would compare equal below, so the size is checked first: a 16-bit output
    // must have 16000 * 2 = 32000 bytes.
    ASSERT_EQ(files.data.size(), 16000 * SampleBytes(files.kind));
    EXPECT_TRUE(files.data == streamed.data);
    EXPECT_EQ(streamed.kind, files.kind);
    EXPECT_EQ(streamed.mask, files.mask);
    // Compared with a fixed number and not with the other output: had neither file opened, both
    // rates would be 0 and still match.
    EXPECT_EQ(streamed.rate, 8000u);
    ASSERT_EQ(log.lines.size(), filesLog.size());
    EXPECT_EQ(log.lines[0], filesLog[0]);
    // The line with the two files, whichever way SoX got them.
    EXPECT_EQ(log.lines[1], state.commandLine);
    EXPECT_EQ(log.lines[1].rfind("\"sox\" \"" + fs::absolute(input).string() + "\" ", 0), 0u) << log.lines[1];
    EXPECT_TRUE(log.lines[1].ends_with("files_LFE.wav\" lowpass \"120\"")) << log.lines[1];
    // A lone dash is how SoX is told to use a standard stream; the logged line must name the files
    // instead, so that it does not show the route.
    EXPECT_EQ(log.lines[1].find(" - "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LowPassRoutes,
                         ::testing::Values(KindCase{"U8", 1, 8}, KindCase{"S16", 1, 16}, KindCase{"S24", 0xFFFE, 24},
                                           KindCase{"S32", 0xFFFE, 32}, KindCase{"F32", 3, 32}, KindCase{"F64", 3, 64},
                                           KindCase{"ALaw", 6, 8}, KindCase{"MuLaw", 7, 8}),
                         [](const auto& row) { return std::string(row.param.name); });

struct StreamFailure {
    const char* name;
    const char* soxPath;
    const char* cutOff;
    const char* cause;  // part of the last log line
};

class LowPassStreamFailure : public testing::RunFixture, public ::testing::WithParamInterface<StreamFailure> {
protected:
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};
};

TEST_P(LowPassStreamFailure, IsReportedAndLeavesNoFile) {
    const StreamFailure& c = GetParam();
    state.soxPath = c.soxPath;
    const KindCase kind{"S16", 1, 16};
    // The input is valid, so the failure can come only from the program path or the cut-off of the
    // case.
    writeInput(dir.file("in.wav"), kind, samplesOf(kind));
    EXPECT_FALSE(LowPassWave(real, dir.file("in.wav"), dir.file("out.wav"), c.cutOff, LowPassRoute::Streams));
    ASSERT_EQ(log.lines.size(), 3u);  // the operation, the command line, why it failed
    EXPECT_EQ(log.lines[1], state.commandLine);
    EXPECT_NE(log.lines[2].find(c.cause), std::string::npos) << log.lines[2];
    EXPECT_TRUE(log.positions.empty());
    EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    // A staging file, named as the output with ".~" in front, must not stay behind either.
    EXPECT_FALSE(fs::exists(dir.file(".~out.wav")));
}

// The program "true" exits with status 0, so only the count of returned samples shows that it
// failed: two seconds at 8 kHz are 16000, and none came back.
INSTANTIATE_TEST_SUITE_P(Sox, LowPassStreamFailure,
                         ::testing::Values(StreamFailure{"EmptyPath", "", "120", "no program path"},
                                           StreamFailure{"WrongPath", "/no/such/sox", "120", "/no/such/sox"},
                                           StreamFailure{"CutOffSoxRejects", "sox", "1,2", "exit status"},
                                           // Ends at once, reading none of its input and writing nothing.
                                           StreamFailure{"ProgramThatWritesNothing", "true", "120",
                                                         "0 samples instead of 16000"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Tells which way the low-pass ran SoX.
class RouteRecorder : public CommandRunner {
public:
    // Nothing is started. Exit status 1 makes the low-pass give up right after the call, so no
    // output file has to be faked.
    CommandResult run(const std::string& commandLine) override {
        files.push_back(commandLine);
        return {CommandResult::Outcome::Exited, 1, {}};
    }
    // The streams are left untouched, as only the choice of this call over run() matters.
    CommandResult runStreamed(const std::string& commandLine, CommandStreams& streams) override {
        static_cast<void>(streams);
        streamed.push_back(commandLine);
        return {CommandResult::Outcome::Exited, 1, {}};
    }
    std::vector<std::string> files;
    std::vector<std::string> streamed;
};

// A 16-bit mono file of eight samples in an RF64 header, as files past 4 GiB have.
Bytes rf64Wave() {
    const Bytes samples = testing::Words({1, 2, 3, 4, 5, 6, 7, 8});
    testing::Format format;
    format.channels = 1;
    const Bytes fmt = testing::Chunk("fmt ", testing::FormatBody(format));
    // The length 0xFFFFFFFF says that the real one is in the ds64 chunk; the chunk itself holds
    // just 16 bytes of samples.
    const Bytes data = testing::Chunk("data", samples, {.length = 0xFFFFFFFF});
    Bytes ds64;
    // Counts the "WAVE" id (4), the whole ds64 chunk (8 of header, 24 for three 64-bit values and
    // 4 for the table count, so 36), and the two chunks after it.
    const std::uint64_t riffSize = 4 + 36 + fmt.size() + data.size();
    // In ds64 order: RIFF size, data size in bytes (16) and sample count (8), each written low
    // half first.
    for (std::uint64_t value : {riffSize, std::uint64_t{samples.size()}, std::uint64_t{8}}) {
        testing::Append32(ds64, static_cast<std::uint32_t>(value));
        testing::Append32(ds64, static_cast<std::uint32_t>(value >> 32));
    }
    testing::Append32(ds64, 0);  // no table
    return testing::Container("RF64", "WAVE", testing::Join({testing::Chunk("ds64", ds64), fmt, data}), 0xFFFFFFFF);
}

// Both inputs are tiny, so it is the RF64 header and not the real size that has to bring about
// streaming. No route is passed, which leaves the choice to LowPassWave.
TEST(LowPassAutomaticRoute, StreamsOnlyWhatSoxCannotReadWhole) {
    const struct {
        const char* name;
        Bytes file;
        bool streamed;
    } cases[] = {
        {"plain RIFF", testing::SimpleWave({.channels = 1}, testing::Words({1, 2, 3, 4})), false},
        {"RF64", rf64Wave(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        ProjectState state;
        WindowFields fields;
        testing::RecordingLog log;
        testing::ScriptedMessages messages;
        // A new recorder for each case, so the counts below belong to a single call.
        RouteRecorder recorder;
        RunContext context{state, fields, log, messages, recorder};
        state.soxPath = "sox";
        ASSERT_TRUE(testing::WriteBytesTo(dir.file("in.wav"), c.file));
        // False is expected in both cases, because the recorder reports exit status 1.
        EXPECT_FALSE(LowPassWave(context, dir.file("in.wav"), dir.file("out.wav"), "120"));
        EXPECT_EQ(recorder.files.size(), c.streamed ? 0u : 1u);
        // Fatal on a wrong count, since the next check reads the first entry.
        ASSERT_EQ(recorder.streamed.size(), c.streamed ? 1u : 0u);
        if (c.streamed) {
            // Raw samples carry no header, so the command has to spell out the format: signed
            // 16-bit, one channel, 44100 Hz, little-endian (-L). The first lone dash is standard
            // input, the second standard output.
            EXPECT_EQ(recorder.streamed[0],
                      "\"sox\" -t raw -e signed-integer -b 16 -c 1 -r 44100 -L - -t raw -e signed-integer -b 16 -L - "
                      "lowpass \"120\"");
        }
        // The log shows the line with the two files either way.
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1], state.commandLine);
        EXPECT_TRUE(log.lines[1].ends_with("out.wav\" lowpass \"120\"")) << log.lines[1];
    }
}

class LowPassRepeatable : public testing::RunFixture {
protected:
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};

    void SetUp() override { state.soxPath = "sox"; }
};

TEST_F(LowPassRepeatable, TwoRunsGiveTheSameBytesAndSilenceStaysSilent) {
    const KindCase kind{"S16", 1, 16};
    writeInput(dir.file("tone.wav"), kind, samplesOf(kind));
    // 32000 zero bytes are 16000 silent 16-bit samples, as long as the tone.
    writeInput(dir.file("silence.wav"), kind, Bytes(32000, 0));
    for (LowPassRoute route : {LowPassRoute::Files, LowPassRoute::Streams}) {
        SCOPED_TRACE(route == LowPassRoute::Files ? "files" : "streams");
        ASSERT_TRUE(LowPassWave(real, dir.file("tone.wav"), dir.file("first.wav"), "120", route));
        ASSERT_TRUE(LowPassWave(real, dir.file("tone.wav"), dir.file("second.wav"), "120", route));
        const Bytes first = testing::ReadBytesFrom(dir.file("first.wav"));
        // Without this, two files that could not be read would pass as equal.
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == testing::ReadBytesFrom(dir.file("second.wav")));

        ASSERT_TRUE(LowPassWave(real, dir.file("silence.wav"), dir.file("quiet.wav"), "120", route));
        // Exact zeros are required, so dither noise added by SoX would fail here, and so would a
        // result of another length.
        EXPECT_TRUE(readOutput(dir.file("quiet.wav")).data == Bytes(32000, 0));
    }
}

}  // namespace
}  // namespace wexlo
