// Sample access: the conversions, their round trips, limiting on write, the
// raw operations and their failures, for the per-sample and the block path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

// The two ways into WaveFile, one value per call or a whole array. Most tests below run once with
// each and expect the same results.
enum class Path { PerSample, Block };

const char* PathName(Path path) { return path == Path::PerSample ? "PerSample" : "Block"; }

// With one channel a frame is a single sample, so sample counts and byte offsets in these tests
// need no channel factor.
Format Mono(std::uint16_t bits) { return Format{1, 1, 8000, bits}; }

// Packs integers into the stored form: bytes are unsigned, 0 to 255, and words are two's
// complement, so -2 becomes 0xFFFE and is appended as FE FF.
Bytes Samples(std::uint16_t bits, const std::vector<int>& samples) {
    Bytes out;
    for (int s : samples) {
        if (bits == 8)
            out.push_back(static_cast<std::uint8_t>(s));
        else
            Append16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

// The reverse of Samples. The cast to int16_t brings back the sign, and the condition i + 1 < size
// leaves out an odd last byte instead of reading past the end.
std::vector<int> Decode(std::uint16_t bits, const Bytes& data) {
    std::vector<int> out;
    if (bits == 8) {
        for (std::uint8_t b : data) out.push_back(b);
    } else {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) out.push_back(static_cast<std::int16_t>(Le16(data, i)));
    }
    return out;
}

// Lets the tests tell 0.0 from -0.0 and spot a difference in the last bit, which a float
// comparison with tolerance would hide.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// An output of the given width, made the way the operators make theirs.
bool CreateLike(WaveFile& output, const Format& format, const std::string& path) {
    // A wave with a header and no samples is enough to carry the format. Both it and the input
    // live until the format has been taken over.
    const Bytes empty = SimpleWave(format, {});
    WaveFile input;
    if (!input.OpenInput(std::make_unique<MemorySource>(empty.data(), empty.size()))) return false;
    output.TakeFormatFrom(input);
    return output.CreateOutput(path);
}

// Returns void because the ASSERT macros need that. A failure here ends only this helper; the
// calling test goes on and then fails on its own checks as well.
void Write(WaveFile& output, const std::vector<float>& values, Path path) {
    if (path == Path::Block) {
        ASSERT_TRUE(output.WriteValues(values.data(), values.size())) << output.LastError();
    } else {
        for (float v : values) ASSERT_TRUE(output.WriteValue(v)) << output.LastError();
    }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result always
// has count elements, even when a read fails.
std::vector<float> Read(WaveFile& input, std::size_t count, Path path) {
    std::vector<float> values(count);
    if (path == Path::Block) {
        EXPECT_TRUE(input.ReadValues(values.data(), count)) << input.LastError();
    } else {
        for (float& v : values) EXPECT_TRUE(input.ReadValue(v)) << input.LastError();
    }
    return values;
}

// The data bytes of a closed output.
Bytes DataOf(const std::string& path) {
    // Assumes the 44-byte header of plain PCM, so it does not suit extensible or float files. All
    // that follows is returned; a pad byte after odd data would appear as one more sample and fail
    // the comparison. A file shorter than the header gives no data.
    const Bytes file = ReadBytesFrom(path);
    return file.size() < 44 ? Bytes{} : Bytes(file.begin() + 44, file.end());
}

// ---- Round trips: read a sample, write the value back ----

struct RoundTrip {
    const char* name;
    std::uint16_t bits;
    std::vector<int> in;
    std::vector<int> out;
};

class RoundTrips : public ::testing::TestWithParam<std::tuple<RoundTrip, Path>> {};

// Reading and writing back is not lossless, and the table fixes the exact loss. The quotient
// narrowed to float can fall just below the true value, and truncation then drops one step: 2 /
// 32767 comes back as slightly under 2 and is stored as 1. Negative samples move towards zero in
// the same way, so -1 becomes 0.
TEST_P(RoundTrips, GiveTheFixedSamples) {
    const auto& [row, path] = GetParam();
    TempDir dir;
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(Mono(row.bits), Samples(row.bits, row.in)), Via::Memory, dir));
    WaveFile output;
    ASSERT_TRUE(CreateLike(output, Mono(row.bits), dir.file("out.wav")));
    // The same path is used for reading and writing, so a case never mixes the two.
    Write(output, Read(input, row.in.size(), path), path);
    ASSERT_TRUE(output.Close());
    EXPECT_EQ(Decode(row.bits, DataOf(dir.file("out.wav"))), row.out);
}

// The extremes show the limiting: -32768 reads as slightly below -1.0 and is written as -32767,
// and byte 255 reads as about 1.008 and is written as 254. The seven samples of the byte row also
// make the data length odd.
INSTANTIATE_TEST_SUITE_P(
    Wav, RoundTrips,
    ::testing::Combine(
        ::testing::Values(RoundTrip{"Word",
                                    16,
                                    {0, 1, 2, 1000, 16384, 32766, 32767, -1, -2, -32767, -32768},
                                    {0, 0, 1, 999, 16383, 32766, 32767, 0, -1, -32767, -32767}},
                          RoundTrip{"Byte", 8, {0, 1, 127, 128, 200, 254, 255}, {0, 0, 127, 127, 200, 254, 254}}),
        ::testing::Values(Path::PerSample, Path::Block)),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + PathName(std::get<1>(row.param)); });

// ---- Writing values, limited to -1..+1 ----

struct Written {
    const char* name;
    std::uint16_t bits;
    float value;
    int sample;
};

class WriteOne : public ::testing::TestWithParam<std::tuple<Written, Path>> {};

// Fractions are cut off, not rounded: 0.5 * 32767 is 16383.5 and is stored as 16383, and for bytes
// (0.5 + 1) * 127 is 190.5 and is stored as 190.
TEST_P(WriteOne, StoresTheTruncatedSample) {
    const auto& [row, path] = GetParam();
    TempDir dir;
    WaveFile output;
    ASSERT_TRUE(CreateLike(output, Mono(row.bits), dir.file("out.wav")));
    Write(output, {row.value}, path);
    // The length is checked before Close, so it has to be counted as samples are written: 1 for a
    // byte, 2 for a word.
    EXPECT_EQ(output.dataLength(), row.bits / 8u);
    ASSERT_TRUE(output.Close());
    EXPECT_EQ(Decode(row.bits, DataOf(dir.file("out.wav"))), std::vector<int>{row.sample});
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Infinities and huge values must be limited before the conversion to an integer, which is
// undefined for a float out of range. NaN passes no comparison, so it needs care of its own; it is
// expected to give the middle value, 0 for words and 127 for bytes.
INSTANTIATE_TEST_SUITE_P(
    Wav, WriteOne,
    ::testing::Combine(
        ::testing::Values(Written{"WordOne", 16, 1.0f, 32767}, Written{"WordMinusOne", 16, -1.0f, -32767},
                          Written{"WordHalf", 16, 0.5f, 16383}, Written{"WordMinusHalf", 16, -0.5f, -16383},
                          Written{"WordNegativeZero", 16, -0.0f, 0}, Written{"WordJustAboveOne", 16, 1.0000001f, 32767},
                          Written{"WordOneAndAHalf", 16, 1.5f, 32767}, Written{"WordMinusThree", 16, -3.0f, -32767},
                          Written{"WordHuge", 16, 1e30f, 32767}, Written{"WordHugeNegative", 16, -1e30f, -32767},
                          Written{"WordInfinity", 16, kInf, 32767}, Written{"WordMinusInfinity", 16, -kInf, -32767},
                          Written{"WordNaN", 16, kNaN, 0}, Written{"ByteOne", 8, 1.0f, 254},
                          Written{"ByteMinusOne", 8, -1.0f, 0}, Written{"ByteZero", 8, 0.0f, 127},
                          Written{"ByteHalf", 8, 0.5f, 190}, Written{"ByteTwo", 8, 2.0f, 254},
                          Written{"ByteMinusTwo", 8, -2.0f, 0}, Written{"ByteInfinity", 8, kInf, 254},
                          Written{"ByteMinusInfinity", 8, -kInf, 0}, Written{"ByteNaN", 8, kNaN, 127}),
        ::testing::Values(Path::PerSample, Path::Block)),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + PathName(std::get<1>(row.param)); });

TEST(WriteValue, ThreeWordsMakeSixBytes) {
    TempDir dir;
    WaveFile output;
    ASSERT_TRUE(CreateLike(output, Mono(16), dir.file("out.wav")));
    // Creating the file leaves the header up to date; the first written data is what makes it
    // dirty.
    EXPECT_FALSE(output.headerDirty());
    for (float v : {0.1f, 0.2f, 0.3f}) ASSERT_TRUE(output.WriteValue(v));
    EXPECT_EQ(output.dataLength(), 6u);
    EXPECT_TRUE(output.headerDirty());
}

// ---- Failures ----

// An output that was never given a format has no sample width to write.
TEST(NoFormat, WritesNothing) {
    TempDir dir;
    WaveFile output;
    // Creating an output succeeds without a format; the lack of one shows only when samples are
    // written.
    ASSERT_TRUE(output.CreateOutput(dir.file("out.wav")));
    EXPECT_FALSE(output.WriteValue(0.5f));
    EXPECT_STREQ(output.LastError(), "Floats can be written only as 8 or 16-bit samples");
    const std::vector<float> values(2, 1.0f);
    EXPECT_FALSE(output.WriteValues(values.data(), values.size()));
    // Neither failed write may count any bytes or mark the header as needing an update.
    EXPECT_EQ(output.dataLength(), 0u);
    EXPECT_FALSE(output.headerDirty());
    // Starts at a value other than 0.0, so the check below proves that the failed read stored 0.0
    // and did not leave the variable alone.
    float value = 1.0f;
    EXPECT_FALSE(output.ReadValue(value));
    EXPECT_EQ(value, 0.0f);
}

// The raw calls do not convert between widths. The check must come before any transfer, so a
// mismatch neither moves the read position nor adds to the output.
TEST(RawSamples, OtherWidthIsAMismatch) {
    TempDir dir;
    for (const std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{16}}) {
        SCOPED_TRACE(bits);
        WaveFile input;
        ASSERT_TRUE(OpenBytes(input, SimpleWave(Mono(bits), {9, 8, 7, 6}), Via::Memory, dir));
        std::uint8_t byte = 0;
        std::int16_t word = 0;
        // Picks the call whose width does not fit: the word call on 8-bit data and the byte call
        // on 16-bit data.
        EXPECT_FALSE(bits == 8 ? input.ReadWordSample(word) : input.ReadByteSample(byte));
        EXPECT_STREQ(input.LastError(), "Sample size mismatch");
        // Reads past the width check to show where the position is: still at 9, the first data
        // byte.
        ASSERT_TRUE(input.ReadBytes(&byte, 1));
        EXPECT_EQ(byte, 9) << "no byte may have been read";

        WaveFile output;
        ASSERT_TRUE(CreateLike(output, Mono(bits), dir.file("out.wav")));
        EXPECT_FALSE(bits == 8 ? output.WriteWordSample(1) : output.WriteByteSample(1));
        EXPECT_STREQ(output.LastError(), "Sample size mismatch");
        EXPECT_EQ(output.dataLength(), 0u);
    }
}

// The bytes 34 12 must give 0x1234 and not 0x3412, and FE FF must give -2, which also covers the
// sign.
TEST(RawSamples, WordsAreLittleEndian) {
    TempDir dir;
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(Mono(16), {0x34, 0x12, 0xFE, 0xFF}), Via::Memory, dir));
    std::int16_t word = 0;
    ASSERT_TRUE(input.ReadWordSample(word));
    EXPECT_EQ(word, 0x1234);
    ASSERT_TRUE(input.ReadWordSample(word));
    EXPECT_EQ(word, -2);
}

class EndOfFile : public ::testing::TestWithParam<Path> {};

// The file ends one byte into the second sample: that sample and the next read as 0.0.
TEST_P(EndOfFile, FailedReadsGiveZero) {
    TempDir dir;
    WaveFile input;
    // The three data bytes are one whole word, 0x3FFF, and the first byte of another. No pad byte
    // is added, since that would complete the second word.
    const Bytes cut = Riff(Join({Chunk("fmt ", FormatBody(Mono(16))), Chunk("data", {0xFF, 0x3F, 0x01}, {{}, false})}));
    ASSERT_TRUE(OpenBytes(input, cut, Via::File, dir));
    // Filled with 7.0, so a sample that the failed read leaves untouched is noticed.
    std::vector<float> values(3, 7.0f);
    bool ok = true;
    if (GetParam() == Path::Block) {
        ok = input.ReadValues(values.data(), values.size());
    } else {
        // The read stands before ok in the condition; the other way round, the first failure would
        // short-circuit the remaining reads and leave their 7.0 in place.
        for (float& v : values) ok = input.ReadValue(v) && ok;
    }
    EXPECT_FALSE(ok);
    EXPECT_STREQ(input.LastError(), "Couldn't read samples");
    // The sample before the break keeps its value, so a failed block still delivers what could be
    // read.
    EXPECT_EQ(values, (std::vector<float>{static_cast<float>(0x3FFF / 32767.0), 0.0f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(Wav, EndOfFile, ::testing::Values(Path::PerSample, Path::Block),
                         [](const auto& row) { return std::string(PathName(row.param)); });

// The object was never opened at all; the calls have to report an error and count nothing.
TEST(RawSamples, ClosedFileNeitherReadsNorWrites) {
    WaveFile wave;
    std::uint8_t byte = 0;
    EXPECT_FALSE(wave.ReadBytes(&byte, 1));
    EXPECT_STREQ(wave.LastError(), "Couldn't read samples");
    EXPECT_FALSE(wave.WriteBytes(&byte, 1));
    EXPECT_STREQ(wave.LastError(), "Couldn't write samples");
    EXPECT_EQ(wave.dataLength(), 0u);
}

// ---- The block path against the per-sample path ----

class BlockAgainstPerSample : public ::testing::TestWithParam<std::uint16_t> {};

// Every stored sample, and a torn last one, read both ways, bit for bit.
TEST_P(BlockAgainstPerSample, ReadsEverySampleAlike) {
    const std::uint16_t bits = GetParam();
    Bytes data;
    if (bits == 8) {
        for (int b = 0; b < 256; ++b) data.push_back(static_cast<std::uint8_t>(b));
    } else {
        // The counter is an int because an int16_t could never exceed 32767 and the loop would not
        // end.
        for (int s = -32768; s <= 32767; ++s) Append16(data, static_cast<std::uint16_t>(s));
        data.push_back(0x55);  // half a sample before the end of the file
    }
    TempDir dir;
    WaveFile single;
    WaveFile block;
    // No pad byte: the file really ends inside the last sample.
    const Bytes file = Riff(Join({Chunk("fmt ", FormatBody(Mono(bits))), Chunk("data", data, {{}, false})}));
    // One reader works on a file and the other on memory, so the comparison also covers the two
    // kinds of source.
    ASSERT_TRUE(OpenBytes(single, file, Via::File, dir));
    ASSERT_TRUE(OpenBytes(block, file, Via::Memory, dir));
    const std::size_t total = single.SampleCount() + 2;  // runs past the end
    std::vector<float> expected(total);
    std::vector<bool> expectedOk(total);
    for (std::size_t i = 0; i < total; ++i) {
        // Set to 0 for each sample, but the value stored is what ReadValue leaves in it, success
        // or not. These results are the yardstick for the block reads.
        float v = 0;
        expectedOk[i] = single.ReadValue(v);
        expected[i] = v;
    }
    // Both paths give what the written-out formulas give, for every possible sample.
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t width = bits / 8u;
        // True for a sample whose last byte lies beyond the data. With 16 bits there are 131073
        // bytes: sample 65535 ends at 131072 and is whole, while sample 65536 would need 131074
        // and has to fail.
        if ((i + 1) * width > data.size()) {
            ASSERT_FALSE(expectedOk[i]) << "sample " << i;
            ASSERT_EQ(Bits(expected[i]), Bits(0.0f)) << "sample " << i;
            continue;
        }
        // Divides in double and then narrows, exactly once. The bit comparison below depends on
        // this order of steps.
        const float formula = bits == 8 ? static_cast<float>(data[i] / 127.0 - 1.0)
                                        : static_cast<float>(static_cast<std::int16_t>(Le16(data, 2 * i)) / 32767.0);
        ASSERT_TRUE(expectedOk[i]) << "sample " << i;
        ASSERT_EQ(Bits(expected[i]), Bits(formula)) << "sample " << i;
    }
    // The fixed seed gives the same block sizes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::size_t done = 0;
    while (done < total) {
        // The 1 added guarantees progress. Sizes run up to 3000 values, which puts the block
        // borders at uneven places in the data.
        const std::size_t count = std::min<std::size_t>(total - done, 1 + random() % 3000);
        std::vector<float> got(count, 9.0f);
        bool allOk = true;
        // A block succeeds only if each of its samples does; one torn or absent sample makes the
        // whole call return false.
        for (std::size_t i = 0; i < count; ++i) allOk = allOk && expectedOk[done + i];
        EXPECT_EQ(block.ReadValues(got.data(), count), allOk);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(Bits(got[i]), Bits(expected[done + i])) << "sample " << done + i;
        // Moves on by the full count even after a failed call, so blocks past the end are checked
        // too.
        done += count;
    }
}

// Random values, in range, beyond it and special, written both ways: the files match byte for byte.
TEST_P(BlockAgainstPerSample, WritesIdenticalFiles) {
    const std::uint16_t bits = GetParam();
    std::mt19937 random(11);
    // The range goes past 1.0 on both sides, so about a fifth of the values must be limited.
    std::uniform_real_distribution<float> wide(-1.25f, 1.25f);
    std::vector<float> values(200000);
    for (float& v : values) v = wide(random);
    const float specials[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 1.0f, -1.0f, 0.0f, -0.0f, 1e-40f};
    // Puts a special value at every 997th place, taking the ten in turn, so each occurs about 20
    // times among ordinary values and at changing positions within the blocks.
    for (std::size_t i = 0; i < values.size(); i += 997) values[i] = specials[(i / 997) % std::size(specials)];

    TempDir dir;
    WaveFile single;
    WaveFile block;
    ASSERT_TRUE(CreateLike(single, Mono(bits), dir.file("single.wav")));
    ASSERT_TRUE(CreateLike(block, Mono(bits), dir.file("block.wav")));
    for (float v : values) ASSERT_TRUE(single.WriteValue(v));
    std::size_t done = 0;
    while (done < values.size()) {
        // A count of 0 has to succeed and write nothing. The loop still ends, because later draws
        // are not all 0.
        const std::size_t count = std::min<std::size_t>(values.size() - done, random() % 5000);  // 0 included
        ASSERT_TRUE(block.WriteValues(values.data() + done, count));
        done += count;
    }
    // The state in memory is compared before Close, as the files alone would not show a difference
    // in the count or the flag.
    EXPECT_EQ(block.dataLength(), single.dataLength());
    EXPECT_EQ(block.headerDirty(), single.headerDirty());
    ASSERT_TRUE(single.Close());
    ASSERT_TRUE(block.Close());
    const Bytes a = ReadBytesFrom(dir.file("single.wav"));
    const Bytes b = ReadBytesFrom(dir.file("block.wav"));
    // Checks the size itself, since two equally short files would still be equal: 200000 values
    // make 400044 bytes with 16 bits and 200044 with 8.
    ASSERT_EQ(a.size(), 44 + values.size() * bits / 8);
    // Compared inside EXPECT_TRUE, so a mismatch does not make GoogleTest print the contents of
    // both files.
    EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(Wav, BlockAgainstPerSample, ::testing::Values(8, 16),
                         [](const auto& row) { return "Bits" + std::to_string(row.param); });

}  // namespace
}  // namespace wexlo::testing
