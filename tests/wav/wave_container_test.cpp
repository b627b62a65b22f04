// Opening inputs (the chunk walk and its failures), the 44-byte header of
// outputs, and the format operations.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

const Format kStereo16;  // 2 channels, 44100 Hz, 16 bits
// Four 16-bit values, 8 bytes, make two stereo frames. Many expected lengths and counts below rest
// on this size.
const Bytes kSamples = Words({101, -202, 303, -404});
const Bytes kFmt = Chunk("fmt ", FormatBody(kStereo16));
const Bytes kData = Chunk("data", kSamples);
const Bytes kOdd = Chunk("junk", {7, 7, 7});  // odd length, so a pad byte follows
// The inner chunk has an odd length, so this also puts a padded chunk inside a LIST.
const Bytes kInfo = Container("LIST", "INFO", Chunk("INAM", {'a', 'b', 'c'}));

// ---- Inputs that open ----

struct Layout {
    const char* name;
    Bytes bytes;
    // Counted in bytes actually present, which can be less than the length the data chunk claims.
    std::uint32_t dataLength;  // what the reader reports
    Bytes firstBytes;          // what the next read gives after opening
    // 1 is PCM. The extensible row sets 0xFFFE, since the reader reports the tag as stored and not
    // the sub-format behind it.
    std::uint16_t formatTag = 1;
};

// Rows that must all open with the same stereo format. In DataTruncatedBeforeTrailer the claimed
// 1000000 bytes swallow the LIST chunk behind the samples, so the length is 8 plus the whole of
// kInfo, and the first 8 bytes are still the samples.
std::vector<Layout> Layouts() {
    return {
        {"Plain", Riff(Join({kFmt, kData})), 8, kSamples},
        {"OddChunkBeforeFmt", Riff(Join({kOdd, kFmt, kData})), 8, kSamples},
        {"OddChunkBeforeData", Riff(Join({kFmt, kOdd, kData})), 8, kSamples},
        {"DataBeforeFmt", Riff(Join({kData, kFmt})), 8, kSamples},
        {"ListChunksAround", Riff(Join({kInfo, kFmt, kInfo, kData, kInfo})), 8, kSamples},
        {"Fmt18", SimpleWave(Format{1, 2, 44100, 16, 18}, kSamples), 8, kSamples},
        {"Fmt40Extensible", SimpleWave(Format{0xFFFE, 2, 44100, 16, 40}, kSamples), 8, kSamples, 0xFFFE},
        {"OddDataLength", SimpleWave(kStereo16, {1, 2, 3}), 3, {1, 2, 3}},
        // Lengths that claim more than the file holds count only what is there.
        {"DataStreamingPlaceholder", Riff(Join({kFmt, Chunk("data", kSamples, {0xFFFFFFFF})}), 0xFFFFFFFF), 8,
         kSamples},
        {"DataTruncated", Riff(Join({kFmt, Chunk("data", kSamples, {1000000})})), 8, kSamples},
        {"DataTruncatedBeforeTrailer", Riff(Join({kFmt, Chunk("data", kSamples, {1000000}), kInfo})),
         static_cast<std::uint32_t>(8 + kInfo.size()), kSamples},
    };
}

// Pairs each layout with both sources, so a difference between file and memory reading shows up as
// one failing half of a pair.
class OpenLayout : public ::testing::TestWithParam<std::tuple<Layout, Via>> {};

TEST_P(OpenLayout, FindsFormatAndData) {
    const auto& [layout, via] = GetParam();
    TempDir dir;
    WaveFile wave;
    ASSERT_TRUE(OpenBytes(wave, layout.bytes, via, dir)) << wave.LastError();
    EXPECT_TRUE(wave.isInput());
    EXPECT_EQ(wave.formatTag(), layout.formatTag);
    EXPECT_EQ(wave.channels(), 2);
    EXPECT_EQ(wave.SampleRate(), 44100u);
    // 44100 frames of 4 bytes each.
    EXPECT_EQ(wave.bytesPerSecond(), 176400u);
    EXPECT_EQ(wave.blockAlign(), 4);
    EXPECT_EQ(wave.bitsPerSample(), 16);
    EXPECT_EQ(wave.dataLength(), layout.dataLength);
    Bytes first(layout.firstBytes.size());
    // No seek comes before this read: opening must leave the position on the first data byte, even
    // where the format chunk lies behind the data.
    ASSERT_TRUE(wave.ReadBytes(first.data(), first.size()));
    EXPECT_EQ(first, layout.firstBytes);
}

INSTANTIATE_TEST_SUITE_P(Wav, OpenLayout,
                         ::testing::Combine(::testing::ValuesIn(Layouts()), ::testing::Values(Via::File, Via::Memory)),
                         [](const auto& row) {
                             // Test names must be unique within the suite, so the source is
                             // appended: PlainFile and PlainMemory.
                             return std::string(std::get<0>(row.param).name) + ViaName(std::get<1>(row.param));
                         });

// ---- Inputs that fail ----

struct Refusal {
    const char* name;
    Bytes bytes;
    const char* error;
    // 2 in the rows that fail only at the data chunk: by then the format chunk has been read and
    // its fields are kept. 0 where the walk failed earlier.
    std::uint16_t channelsAfter = 0;  // format fields already taken stay taken
};

std::vector<Refusal> Refusals() {
    Bytes fmtCut = Riff(Join({kFmt, kData}));
    // 12 bytes of RIFF header, 8 of chunk header and 10 of the 16 format bytes. The lengths in the
    // headers still claim the whole file.
    fmtCut.resize(12 + 8 + 10);  // the file ends inside the format fields
    // Holds a good format and data chunk at the top level, so only the check of the form name can
    // refuse it.
    const Bytes riffAvi =
        Container("RIFF", "AVI ", Join({Container("LIST", "hdrl", Chunk("avih", Bytes(56, 0))), kFmt, kData}));
    // In the RIFF lengths below, "WAVE" counts 4, kFmt 24 and kData 16. A length of 4 + 24
    // therefore ends right before kData. In ChunkRunsPastRiff the junk chunk claims 30 bytes, but
    // only its own 4 and the 16 of kData are left, 20 in all, so the walk stops there.
    return {
        {"Empty", {}, "Couldn't open file"},
        {"NotRiff", Join({Bytes{'R', 'I', 'F', 'X'}, Bytes(40, 0)}), "Couldn't open file"},
        {"RiffHeaderCut", Bytes{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A'}, "Couldn't open file"},
        {"RiffOfAnotherForm", riffAvi, "Couldn't find RIFF, WAVE, or fmt"},
        {"NoFmt", Riff(kData), "Couldn't find RIFF, WAVE, or fmt"},
        {"FmtOnlyInsideList", Riff(Join({Container("LIST", "INFO", kFmt), kData})), "Couldn't find RIFF, WAVE, or fmt"},
        {"FmtNameDiffersInCase", Riff(Join({Chunk("FMT ", FormatBody(kStereo16)), kData})),
         "Couldn't find RIFF, WAVE, or fmt"},
        {"Fmt14", SimpleWave(Format{1, 2, 44100, 16, 14}, kSamples), "Error reading format chunk"},
        {"Fmt0", Riff(Join({Chunk("fmt ", {}), kData})), "Error reading format chunk"},
        {"FmtLongerThanFile", Riff(Join({Chunk("fmt ", FormatBody(kStereo16), {0xFFFFFFF0}), kData})),
         "Error reading format chunk"},
        {"FmtCutByEndOfFile", fmtCut, "Error reading format chunk"},
        {"NoData", Riff(kFmt), "Couldn't find data chunk", 2},
        {"DataOnlyInsideList", Riff(Join({kFmt, Container("LIST", "INFO", kData)})), "Couldn't find data chunk", 2},
        // A chunk whose length runs past the file ends the walk: the data chunk behind it is not reached.
        {"ChunkRunsPastFile", Riff(Join({kFmt, Chunk("junk", {1, 2}, {0xFFFFFFF0}), kData})),
         "Couldn't find data chunk", 2},
        // The RIFF length bounds the walk: chunks beyond it are not part of the file.
        {"DataBeyondRiffEnd", Riff(Join({kFmt, kData}), 4 + 24), "Couldn't find data chunk", 2},
        // ... and so does one that runs past the end of the RIFF chunk.
        {"ChunkRunsPastRiff", Riff(Join({kFmt, Chunk("junk", Bytes(4, 0), {30}), kData}), 4 + 24 + 12 + 16),
         "Couldn't find data chunk", 2},
    };
}

class OpenRefusal : public ::testing::TestWithParam<std::tuple<Refusal, Via>> {};

TEST_P(OpenRefusal, FailsWithItsText) {
    const auto& [refusal, via] = GetParam();
    TempDir dir;
    WaveFile wave;
    EXPECT_FALSE(OpenBytes(wave, refusal.bytes, via, dir));
    ASSERT_NE(wave.LastError(), nullptr);
    EXPECT_STREQ(wave.LastError(), refusal.error);
    // A failed open must not leave the object looking like an open input, even though some format
    // fields may be filled.
    EXPECT_FALSE(wave.isInput());
    EXPECT_EQ(wave.channels(), refusal.channelsAfter);
}

INSTANTIATE_TEST_SUITE_P(Wav, OpenRefusal,
                         ::testing::Combine(::testing::ValuesIn(Refusals()), ::testing::Values(Via::File, Via::Memory)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + ViaName(std::get<1>(row.param));
                         });

TEST(OpenInput, MissingFileCannotBeOpened) {
    TempDir dir;
    WaveFile wave;
    EXPECT_FALSE(wave.OpenInput(dir.file("missing.wav")));
    EXPECT_STREQ(wave.LastError(), "Couldn't open file");
    // A null source must be refused with the same text instead of being dereferenced.
    EXPECT_FALSE(wave.OpenInput(std::unique_ptr<ByteSource>()));
    EXPECT_STREQ(wave.LastError(), "Couldn't open file");
}

// On Linux fopen can open a folder for reading and only the reads fail, so a check for a null
// stream alone would not catch this.
TEST(OpenInput, FolderCannotBeOpened) {
    TempDir dir;
    WaveFile wave;
    EXPECT_FALSE(wave.OpenInput(dir.path().string()));
    EXPECT_STREQ(wave.LastError(), "Couldn't open file");
}

// ---- Outputs and the header ----

class Output : public ::testing::Test {
protected:
    // The input lives only inside this call, so the output must not depend on it afterwards. An
    // ASSERT that fails here returns from this helper only; the calling test goes on.
    void TakeStereo16(WaveFile& output) {
        WaveFile input;
        ASSERT_TRUE(OpenBytes(input, SimpleWave(kStereo16, kSamples), Via::Memory, dir));
        output.TakeFormatFrom(input);
    }
    TempDir dir;
};

struct Header {
    std::string riff, wave, fmt, data;
    std::uint32_t wholeLength, chunkLength, sampleRate, bytesPerSecond, dataLength;
    std::uint16_t formatTag, channels, blockAlign, bitsPerSample;
};

// Works only for the classic 44-byte layout, where every field has a fixed offset. id does no
// bounds check, so the file must hold at least 40 bytes before it is called.
Header ParseHeader(const Bytes& file) {
    auto id = [&](std::size_t at) {
        return std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
    };
    // Filled by position in the order the members are declared: four names, five 32-bit fields,
    // four 16-bit ones. Reordering the members of Header would silently mix up the fields.
    return {id(0),          id(8),          id(12),         id(36),         Le32(file, 4),
            Le32(file, 16), Le32(file, 24), Le32(file, 28), Le32(file, 40), Le16(file, 20),
            Le16(file, 22), Le16(file, 32), Le16(file, 34)};
}

TEST_F(Output, CreateThenCloseLeavesAnEmpty44ByteFile) {
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(kStereo16, kSamples), Via::Memory, dir));
    WaveFile output;
    output.TakeFormatFrom(input);
    ASSERT_TRUE(output.CreateOutput(dir.file("out.wav")));
    EXPECT_TRUE(output.isOutput());
    // CreateOutput has just written a header that matches the format and an empty data chunk, so
    // nothing is left to rewrite.
    EXPECT_FALSE(output.headerDirty());
    EXPECT_EQ(output.dataLength(), 0u);
    ASSERT_TRUE(output.Close());
    const Bytes file = ReadBytesFrom(dir.file("out.wav"));
    ASSERT_EQ(file.size(), 44u);
    const Header h = ParseHeader(file);
    EXPECT_EQ(h.riff, "RIFF");
    EXPECT_EQ(h.wave, "WAVE");
    EXPECT_EQ(h.fmt, "fmt ");
    EXPECT_EQ(h.data, "data");
    // The RIFF length leaves out the 8 bytes of its own name and length: 44 - 8.
    EXPECT_EQ(h.wholeLength, 36u);
    EXPECT_EQ(h.chunkLength, 16u);
    EXPECT_EQ(h.dataLength, 0u);
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.bytesPerSecond, 176400u);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.bitsPerSample, 16);
}

TEST_F(Output, CloseRewritesTheLengthsAndPadsNothing) {
    WaveFile output;
    TakeStereo16(output);
    ASSERT_TRUE(output.CreateOutput(dir.file("out.wav")));
    // An odd count, to show that the classic header gets no pad byte: 44 + 1001 = 1045 bytes, and
    // a RIFF length of 1045 - 8 = 1037.
    const Bytes samples(1001, 0x5A);
    ASSERT_TRUE(output.WriteBytes(samples.data(), samples.size()));
    // The header on disk still says 0 bytes of data; the flag tells Close to write it again.
    EXPECT_TRUE(output.headerDirty());
    ASSERT_TRUE(output.Close());
    const Bytes file = ReadBytesFrom(dir.file("out.wav"));
    ASSERT_EQ(file.size(), 1045u);
    EXPECT_EQ(ParseHeader(file).wholeLength, 1037u);
    EXPECT_EQ(ParseHeader(file).dataLength, 1001u);
    EXPECT_EQ(Bytes(file.begin() + 44, file.end()), samples);
}

TEST_F(Output, FileOfAnUnclosedOutputDescribesAnEmptyDataChunk) {
    WaveFile output;
    TakeStereo16(output);
    ASSERT_TRUE(output.CreateOutput(dir.file("out.wav")));
    const float values[] = {0.5f, -0.5f};
    ASSERT_TRUE(output.WriteValues(values, 2));
    // Read the file from the side while the output is still open.
    std::FILE* peek = std::fopen(dir.file("out.wav").c_str(), "rb");
    ASSERT_NE(peek, nullptr);
    unsigned char head[44] = {};
    EXPECT_EQ(std::fread(head, 1, 44, peek), 44u);
    std::fclose(peek);
    // Offset 40 is the data length. Writing samples does not touch it, only finishing the output
    // does, so it still holds the 0 from CreateOutput.
    EXPECT_EQ(Le32(Bytes(head, head + 44), 40), 0u);
}

TEST_F(Output, OpeningAnInputFinishesTheOutputFirst) {
    const std::string outPath = dir.file("out.wav");
    WaveFile wave;
    TakeStereo16(wave);
    ASSERT_TRUE(wave.CreateOutput(outPath));
    const float values[] = {0.25f, -0.25f, 1.0f, -1.0f};
    ASSERT_TRUE(wave.WriteValues(values, 4));
    // The same object reads the file it was writing. Without finishing the output first, the
    // header would still claim an empty data chunk and the length below would not be 8.
    ASSERT_TRUE(wave.OpenInput(outPath)) << wave.LastError();
    EXPECT_TRUE(wave.isInput());
    EXPECT_FALSE(wave.isOutput());
    EXPECT_EQ(wave.dataLength(), 8u);
    EXPECT_EQ(wave.FrameCount(), 2u);
}

TEST_F(Output, CreateFailsInAMissingFolder) {
    WaveFile wave;
    EXPECT_FALSE(wave.CreateOutput(dir.file("no/such/folder.wav")));
    EXPECT_STREQ(wave.LastError(), "Couldn't open output file");
    EXPECT_FALSE(wave.isOutput());
    // Closing with nothing open counts as success, so a caller may call Close after a failed
    // create.
    EXPECT_TRUE(wave.Close());
}

TEST_F(Output, HeaderWriteFailureIsReported) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without a buffer the write reaches the device inside WriteHeader. With one, the failure
    // would come only at a later flush, after the function had returned.
    std::setvbuf(full, nullptr, _IONBF, 0);
    WaveFile wave;
    EXPECT_FALSE(wave.WriteHeader(full));
    EXPECT_STREQ(wave.LastError(), "Error writing header");
    std::fclose(full);
}

// Samples that stdio holds in its buffer and cannot flush must not pass as written.
TEST_F(Output, WritesToAFullDiskFail) {
    WaveFile wave;
    TakeStereo16(wave);
    EXPECT_FALSE(wave.CreateOutput("/dev/full"));  // the first header is flushed at once
    EXPECT_STREQ(wave.LastError(), "Error writing header");
    // Unlike a file that cannot be opened, a failed first header leaves the output open, so the
    // caller still has to close it.
    EXPECT_TRUE(wave.isOutput());

    const std::vector<float> many(400000, 0.5f);  // more than the stream buffer holds
    EXPECT_FALSE(wave.WriteValues(many.data(), many.size()));
    EXPECT_STREQ(wave.LastError(), "Couldn't write samples");
    // Two bytes per sample: a full success would count 800000 bytes, and a failed write must not
    // claim them.
    EXPECT_LT(wave.dataLength(), many.size() * 2);
    // Close reports the failure but still lets go of the file, as the next line checks.
    EXPECT_FALSE(wave.Close());
    EXPECT_FALSE(wave.isOutput());

    // One sample at a time: the write that meets the full buffer fails and is not counted.
    EXPECT_FALSE(wave.CreateOutput("/dev/full"));
    // Some writes may succeed while stdio still has room in its buffer. The size of that buffer is
    // not fixed here, so the test asks only that the loop ends early.
    std::size_t written = 0;
    while (written < many.size() && wave.WriteValue(0.5f)) ++written;
    EXPECT_LT(written, many.size());
    EXPECT_STREQ(wave.LastError(), "Couldn't write samples");
    // Exactly the accepted samples count, 2 bytes each; the one that failed does not.
    EXPECT_EQ(wave.dataLength(), written * 2);
    EXPECT_FALSE(wave.Close());
}

// ---- Format operations ----

TEST(Format, SetChannelCountKeepsTheHeaderValid) {
    TempDir dir;
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(kStereo16, kSamples), Via::Memory, dir));
    WaveFile mono;
    mono.TakeFormatFrom(input);
    ASSERT_TRUE(mono.CreateOutput(dir.file("mono.wav")));
    // Done after CreateOutput, so the header on disk still describes stereo. The change must mark
    // it dirty for Close to rewrite it, although no sample was written.
    mono.SetChannelCount(1);
    EXPECT_TRUE(mono.headerDirty());
    EXPECT_EQ(mono.channels(), 1);
    EXPECT_EQ(mono.blockAlign(), 2);
    // 44100 frames of one 2-byte sample.
    EXPECT_EQ(mono.bytesPerSecond(), 88200u);
    ASSERT_TRUE(mono.Close());
    const Header h = ParseHeader(ReadBytesFrom(dir.file("mono.wav")));
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.blockAlign, 2);
    EXPECT_EQ(h.bytesPerSecond, 88200u);
}

TEST(Format, SetChannelCountOn8Bit) {
    TempDir dir;
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(Format{1, 1, 8000, 8}, {1, 2}), Via::Memory, dir));
    WaveFile stereo;
    stereo.TakeFormatFrom(input);
    // The block is built from the sample width, here 1 byte: 2 channels give 2 bytes, and 8000 * 2
    // = 16000 bytes per second.
    stereo.SetChannelCount(2);
    EXPECT_EQ(stereo.blockAlign(), 2);
    EXPECT_EQ(stereo.bytesPerSecond(), 16000u);
}

TEST(Format, TakeFormatFromCopiesTheSixFieldsOnly) {
    TempDir dir;
    WaveFile input;
    // Unusual numbers on purpose, so that a default left in place cannot pass: 5 channels of 2
    // bytes make a block of 10. The 30 data bytes must not carry over.
    ASSERT_TRUE(OpenBytes(input, SimpleWave(Format{1, 5, 12345, 16, 16}, Bytes(30, 0)), Via::Memory, dir));
    WaveFile output;
    ASSERT_TRUE(output.CreateOutput(dir.file("out.wav")));
    ASSERT_TRUE(output.WriteBytes("ab", 2));
    output.TakeFormatFrom(input);
    EXPECT_EQ(output.formatTag(), 1);
    EXPECT_EQ(output.channels(), 5);
    EXPECT_EQ(output.SampleRate(), 12345u);
    EXPECT_EQ(output.bytesPerSecond(), 12345u * 10);
    EXPECT_EQ(output.blockAlign(), 10);
    EXPECT_EQ(output.bitsPerSample(), 16);
    // Still the two bytes written above: the data length belongs to the output, not to the format
    // it takes.
    EXPECT_EQ(output.dataLength(), 2u);
    EXPECT_TRUE(output.headerDirty());
}

struct Counts {
    const char* name;
    Format format;
    std::size_t dataBytes;
    // Whole frames only; a rest shorter than one block is dropped.
    std::uint32_t frames;
    // Counted over all channels, by the width of one sample.
    std::uint32_t samples;
};

class CountsOf : public ::testing::TestWithParam<Counts> {};

TEST_P(CountsOf, FramesAndSamples) {
    const Counts& c = GetParam();
    Bytes fmt = FormatBody(c.format);
    TempDir dir;
    WaveFile wave;
    ASSERT_TRUE(
        OpenBytes(wave, Riff(Join({Chunk("fmt ", fmt), Chunk("data", Bytes(c.dataBytes, 1))})), Via::Memory, dir));
    EXPECT_EQ(wave.FrameCount(), c.frames);
    EXPECT_EQ(wave.SampleCount(), c.samples);
    EXPECT_EQ(wave.SampleRate(), c.format.rate);
}

// Stereo16 has 10 bytes: two whole 4-byte frames, but five 2-byte samples, so samples can exceed
// frames times channels. BlockAlignZero has no channels and thus a block of 0 bytes: the frame
// count must be 0 instead of a division by zero, while 8 bytes still hold four samples.
INSTANTIATE_TEST_SUITE_P(Wav, CountsOf,
                         ::testing::Values(Counts{"Stereo16", Format{1, 2, 44100, 16}, 10, 2, 5},
                                           Counts{"Mono8", Format{1, 1, 8000, 8}, 7, 7, 7},
                                           Counts{"Stereo8OddBytes", Format{1, 2, 8000, 8}, 7, 3, 7},
                                           Counts{"Width24", Format{1, 1, 8000, 24}, 9, 3, 3},
                                           Counts{"BlockAlignZero", Format{1, 0, 8000, 16}, 8, 0, 4}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Format, FieldsSurviveClose) {
    TempDir dir;
    WaveFile wave;
    ASSERT_TRUE(OpenBytes(wave, SimpleWave(kStereo16, kSamples), Via::File, dir));
    // Close drops the source but not what was learned from it, so the format and the length can
    // still be asked for.
    EXPECT_TRUE(wave.Close());
    EXPECT_FALSE(wave.isInput());
    EXPECT_EQ(wave.channels(), 2);
    EXPECT_EQ(wave.dataLength(), 8u);
}

}  // namespace
}  // namespace wexlo::testing
