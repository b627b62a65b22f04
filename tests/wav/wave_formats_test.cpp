// Every sample format and header: reading stored samples, writing values,
// the round trip, the block path against the per-sample path, the headers an
// output gets, RF64, the channel mask, and the encodings that are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "wav/wave_header.h"
#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Comparing bits instead of values tells -0.0 from 0.0, which == treats as equal. memcpy reads the
// bits without breaking the aliasing rules.
std::uint32_t BitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Stored samples, written out the plain way: integers by their two's
// complement bytes, floats by their IEEE bits.
enum class Stored { U8, S16, S24, S32, F32, F64, G711 };

// Bytes per stored sample. G711 counts its one-byte code, not the 16-bit value it expands to.
std::size_t WidthOf(Stored stored) {
    switch (stored) {
        case Stored::U8:
        case Stored::G711: return 1;
        case Stored::S16: return 2;
        case Stored::S24: return 3;
        case Stored::S32:
        case Stored::F32: return 4;
        case Stored::F64: return 8;
    }
    return 0;
}

// Lowest byte first, and bits above the width are dropped: 0x1234 at width 2 becomes 34 12.
void AppendLe(Bytes& out, std::uint64_t bits, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The inverse of AppendLe, for widths up to 8. The result is not sign-extended, which matches the
// masked values that Encoded returns.
std::uint64_t LoadLe(const Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < width; ++i) bits |= static_cast<std::uint64_t>(bytes.at(at + i)) << (8 * i);
    return bits;
}

// What the reader must give for one stored sample, written out from the formulas.
double Expected(Stored stored, std::uint64_t bits) {
    // Flips the sign bit and subtracts its weight, which sign-extends without shifting signed
    // values. At 16 bits, 0xFFFF becomes 0x7FFF = 32767, minus 32768 is -1. The bits above the
    // width must be 0.
    const auto sext = [&](int width) {
        const std::uint64_t sign = std::uint64_t{1} << (width - 1);
        return static_cast<double>(static_cast<std::int64_t>((bits ^ sign)) - static_cast<std::int64_t>(sign));
    };
    switch (stored) {
        // The middle is 127, not 128: 0 gives -1, 127 gives 0, 254 gives 1, and 255 lands slightly
        // above 1.
        case Stored::U8: return static_cast<double>(bits) / 127.0 - 1.0;
        // Divides by the largest positive value, so 32767 gives exactly 1 and -32768 falls
        // slightly below -1. The reader is expected not to limit it.
        case Stored::S16: return sext(16) / 32767.0;
        case Stored::S24: return sext(24) / 8388607.0;
        case Stored::S32: return sext(32) / 2147483647.0;
        // Stored floats come through unscaled and unlimited, so 1.5 and the infinities keep their
        // value.
        case Stored::F32: {
            float f;
            const auto b32 = static_cast<std::uint32_t>(bits);
            std::memcpy(&f, &b32, 4);
            return f;
        }
        // The caller narrows this to float, so a stored double is expected to be rounded once, at
        // the end.
        case Stored::F64: {
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        // The codes need tables rather than a formula; the G711 tests below compare them with
        // listed values.
        case Stored::G711: break;
    }
    return 0;
}

// What the writer must store for one value.
std::uint64_t Encoded(Stored stored, float value) {
    // NaN is tested first because fmin and fmax return the other operand when one is NaN: without
    // the test NaN would come out as 1, full scale, instead of silence. The infinities become 1
    // and -1.
    const double limited = std::isnan(value) ? 0.0 : std::fmax(-1.0, std::fmin(1.0, value));
    // Float outputs are not limited, so 1.5 stays 1.5, but NaN and both infinities are stored as
    // 0.
    const double finite = std::isfinite(value) ? value : 0.0;
    switch (stored) {
        // The cast cuts toward zero instead of rounding: 0.5 gives 1.5 * 127 = 190.5, stored as
        // 190. -1 gives 0 and 1 gives 254, so 255 is never written.
        case Stored::U8: return static_cast<std::uint64_t>(static_cast<std::int32_t>((limited + 1.0) * 127.0)) & 0xFF;
        // Cut toward zero on both sides: 0.5 gives 16383 and -0.5 gives -16383. The mask keeps the
        // low two's complement bytes, here 0xC001, so the result compares directly with LoadLe.
        case Stored::S16: return static_cast<std::uint64_t>(static_cast<std::int32_t>(limited * 32767.0)) & 0xFFFF;
        case Stored::S24: return static_cast<std::uint64_t>(static_cast<std::int32_t>(limited * 8388607.0)) & 0xFFFFFF;
        // The scaling runs in double, which holds 2147483647 exactly. In float it would round up
        // to 2147483648 and the cast would overflow.
        case Stored::S32: return static_cast<std::uint32_t>(static_cast<std::int32_t>(limited * 2147483647.0));
        case Stored::F32: {
            const auto f = static_cast<float>(finite);
            return BitsOf(f);
        }
        case Stored::F64: {
            std::uint64_t bits;
            std::memcpy(&bits, &finite, 8);
            return bits;
        }
        case Stored::G711: break;
    }
    return 0;
}

struct FormatRow {
    const char* name;
    Format format;
    Stored stored;          // how the input stores its samples
    Stored written;         // how an output made from it stores them
    std::uint16_t outTag;   // the output's format tag
    // Where the data begins. 94 is 12 for RIFF and WAVE, 36 for the reserved chunk, 26 for an
    // 18-byte format chunk, 12 for "fact" and 8 for the data header. The 40-byte format makes it
    // 104 without "fact" and 116 with it.
    std::size_t outHeader;  // the output's header size
};

const Format kExt{0xFFFE, 2, 48000, 16, 40};

// An extensible format with only the width, the sub-format (1 is PCM, 3 is float) and the valid
// bits changed; two channels at 48000 Hz stay.
Format Ext(std::uint16_t bits, std::uint16_t sub = 1, std::uint16_t valid = 0) {
    Format f = kExt;
    f.bits = bits;
    f.sub = sub;
    f.valid = valid;
    return f;
}

// The output header follows the kind of format, not the size of the input's format chunk:
// Pcm16Fmt18 still gets the classic 44 bytes. Plain 24- and 32-bit PCM comes out as extensible,
// and inputs that are already extensible stay so, even at 8 and 16 bits. A smaller count of valid
// bits does not change how samples are stored.
const FormatRow kFormats[] = {
    {"Pcm8", Format{1, 2, 8000, 8}, Stored::U8, Stored::U8, 1, 44},
    {"Pcm16", Format{1, 2, 44100, 16}, Stored::S16, Stored::S16, 1, 44},
    {"Pcm16Fmt18", Format{1, 2, 44100, 16, 18}, Stored::S16, Stored::S16, 1, 44},
    {"Pcm24", Format{1, 2, 48000, 24}, Stored::S24, Stored::S24, 0xFFFE, 104},
    {"Pcm32", Format{1, 1, 48000, 32}, Stored::S32, Stored::S32, 0xFFFE, 104},
    {"Float32", Format{3, 2, 48000, 32, 18}, Stored::F32, Stored::F32, 3, 94},
    {"Float32Fmt16", Format{3, 1, 48000, 32}, Stored::F32, Stored::F32, 3, 94},
    {"Float64", Format{3, 1, 96000, 64, 18}, Stored::F64, Stored::F64, 3, 94},
    {"Ext8", Ext(8), Stored::U8, Stored::U8, 0xFFFE, 104},
    {"Ext16", Ext(16), Stored::S16, Stored::S16, 0xFFFE, 104},
    {"Ext24", Ext(24), Stored::S24, Stored::S24, 0xFFFE, 104},
    {"Ext24Valid20", Ext(24, 1, 20), Stored::S24, Stored::S24, 0xFFFE, 104},
    {"Ext32Valid24", Ext(32, 1, 24), Stored::S32, Stored::S32, 0xFFFE, 104},
    {"ExtFloat32", Ext(32, 3), Stored::F32, Stored::F32, 0xFFFE, 116},
    {"ExtFloat64", Ext(64, 3), Stored::F64, Stored::F64, 0xFFFE, 116},
};

// Stored samples that cover the edges of each width, plus random ones.
std::vector<std::uint64_t> SampleBits(Stored stored) {
    const std::size_t width = WidthOf(stored);
    std::vector<std::uint64_t> bits;
    // Shifting a 64-bit value by 64 is undefined, so the 8-byte width gets its mask separately.
    const std::uint64_t all = width == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
    // The largest positive signed value; top + 1 is then the most negative one. At 16 bits these
    // are 0x7FFF and 0x8000.
    const std::uint64_t top = all >> 1;
    if (stored == Stored::F32) {
        // Includes values beyond full scale, both infinities, negative zero and a denormal
        // (1e-40f), all of which must come through bit for bit.
        for (float f : {0.0f, -0.0f, 0.5f, -1.0f, 1.0f, 1.5f, -3.0f, 1e-40f, kInf, -kInf, 1e30f})
            bits.push_back(BitsOf(f));
    } else if (stored == Stored::F64) {
        for (double d : {0.0, 0.1, -1.0, 1.0, 2.5, 1e-320, 1e300, 0.30000000000000004}) {
            std::uint64_t b;
            std::memcpy(&b, &d, 8);
            bits.push_back(b);
        }
    } else {
        // For 16 bits: 0, 1, 2, then 0x7FFE to 0x8001 around the change of sign, then 0xFFFE and
        // 0xFFFF, which are -2 and -1. For unsigned bytes the same list covers the middle and both
        // ends.
        bits = {0, 1, 2, top - 1, top, top + 1, top + 2, all - 1, all};
    }
    // A fixed seed, so a failing sample index can be found again in the next run.
    std::mt19937_64 random(5);
    // Enough samples to cross the block conversions' own chunks (1024 values for 24 bits).
    for (int i = 0; i < 2300; ++i) {
        std::uint64_t b = random() & all;
        // Random bits would give NaNs and huge exponents here, so float formats draw a value
        // instead, from a range that also goes past full scale.
        if (stored == Stored::F64) {
            double d = std::uniform_real_distribution<double>(-2.0, 2.0)(random);
            std::memcpy(&b, &d, 8);
        } else if (stored == Stored::F32) {
            b = BitsOf(std::uniform_real_distribution<float>(-2.0f, 2.0f)(random));
        }
        bits.push_back(b);
    }
    return bits;
}

Bytes Store(Stored stored, const std::vector<std::uint64_t>& bits) {
    Bytes out;
    for (std::uint64_t b : bits) AppendLe(out, b, WidthOf(stored));
    return out;
}

// Where a chunk of a closed output starts (its header), searched the way a reader walks.
std::size_t FindChunk(const Bytes& file, const char* name) {
    // Skips "RIFF", its length and "WAVE"; the first chunk header starts here.
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        // Tested before the stop at "data" below, so that "data" itself can be found.
        if (std::memcmp(file.data() + at, name, 4) == 0) return at;
        const std::uint32_t length = Le32(file, at + 4);
        // The walk ends at the data chunk, so a chunk behind it counts as not found.
        if (std::memcmp(file.data() + at, "data", 4) == 0) break;
        // 8 bytes of header, the contents, and a pad byte after an odd length, which the length
        // itself does not count.
        at += 8 + length + (length % 2);
    }
    return std::string::npos;
}

class Formats : public ::testing::TestWithParam<FormatRow> {};

TEST_P(Formats, ReadEveryStoredSampleByTheFormulaBothWays) {
    const FormatRow& row = GetParam();
    const std::vector<std::uint64_t> bits = SampleBits(row.stored);
    // No pad byte, so that the read one past the last sample meets the end of the file.
    const Bytes file =
        Riff(Join({Chunk("fmt ", FormatBody(row.format)), Chunk("data", Store(row.stored, bits), {{}, false})}));
    TempDir dir;
    for (Via via : {Via::File, Via::Memory}) {
        SCOPED_TRACE(ViaName(via));
        WaveFile single;
        WaveFile block;
        ASSERT_TRUE(OpenBytes(single, file, via, dir)) << single.LastError();
        ASSERT_TRUE(OpenBytes(block, file, via, dir));
        ASSERT_EQ(single.SampleCount64(), bits.size());
        // One entry more than the file holds, and a filler that no sample in the list has, so an
        // entry left untouched shows up.
        std::vector<float> got(bits.size() + 1, 9.0f);
        // Asking for too much fails, but the samples that do exist must still be delivered; the
        // loop below checks each of them.
        EXPECT_FALSE(block.ReadValues(got.data(), got.size())) << "one past the end";
        for (std::size_t i = 0; i < bits.size(); ++i) {
            float value = 9.0f;
            ASSERT_TRUE(single.ReadValue(value));
            const auto expected = static_cast<float>(Expected(row.stored, bits[i]));
            // The single path and the block path are held against the same formula, not only
            // against each other, so an error common to both is caught too.
            ASSERT_EQ(BitsOf(value), BitsOf(expected)) << "sample " << i;
            ASSERT_EQ(BitsOf(got[i]), BitsOf(expected)) << "sample " << i;
        }
        // The entry without a sample is set to 0 rather than left at its filler.
        EXPECT_EQ(BitsOf(got.back()), BitsOf(0.0f));
    }
}

TEST_P(Formats, WriteGivesTheFormulaAndAValidHeaderBothWays) {
    const FormatRow& row = GetParam();
    // Edges first: both zeros, full scale, values beyond it, NaN and the infinities, and a
    // denormal.
    std::vector<float> values = {0.0f,  -0.0f, 0.5f, -0.5f, 1.0f,  -1.0f, 1.5f,
                                 -1.5f, kNaN,  kInf, -kInf, 1e-3f, 1e30f, 1e-40f};
    std::mt19937 random(3);
    // The range reaches past full scale, so some values get limited. With the 14 above this makes
    // 2115 values: an odd count, so one-byte and three-byte samples give an odd data length, and
    // stereo files end in half a frame.
    for (int i = 0; i < 2101; ++i) values.push_back(std::uniform_real_distribution<float>(-1.2f, 1.2f)(random));
    TempDir dir;
    WaveFile input;
    // An input without samples: only its format is wanted.
    ASSERT_TRUE(OpenBytes(input, SimpleWave(row.format, {}), Via::Memory, dir));
    Bytes files[2];
    // The first pass writes one value at a time, the second all in one block. Both must give the
    // same file.
    for (int path = 0; path < 2; ++path) {
        WaveFile output;
        output.TakeFormatFrom(input);
        const std::string name = dir.file("out" + std::to_string(path) + ".wav");
        ASSERT_TRUE(output.CreateOutput(name));
        if (path == 0) {
            for (float v : values) ASSERT_TRUE(output.WriteValue(v));
        } else {
            ASSERT_TRUE(output.WriteValues(values.data(), values.size()));
        }
        ASSERT_TRUE(output.Close()) << output.LastError();
        files[path] = ReadBytesFrom(name);
    }
    // Compared inside EXPECT_TRUE so that a difference does not print two whole files.
    EXPECT_TRUE(files[0] == files[1]) << "block and per-sample outputs differ";
    const Bytes& file = files[0];
    const std::size_t width = WidthOf(row.written);
    const std::size_t dataBytes = values.size() * width;
    // Modulo 1 is always 0, so the classic layout gets no pad byte. The others pad odd data: 2115
    // samples of 3 bytes are 6345, plus 1.
    ASSERT_EQ(file.size(), row.outHeader + dataBytes + dataBytes % (row.outHeader == 44 ? 1 : 2));

    // The header: lengths, format and (where there is one) the extension.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(file, 4), file.size() - 8);
    // Points at the chunk's name, so the format fields begin 8 bytes further on.
    const std::size_t fmt = FindChunk(file, "fmt ");
    ASSERT_NE(fmt, std::string::npos);
    EXPECT_EQ(Le16(file, fmt + 8), row.outTag);
    EXPECT_EQ(Le16(file, fmt + 10), row.format.channels);
    EXPECT_EQ(Le32(file, fmt + 12), row.format.rate);
    EXPECT_EQ(Le16(file, fmt + 20), row.format.channels * width);
    EXPECT_EQ(Le32(file, fmt + 16), row.format.rate * row.format.channels * width);
    EXPECT_EQ(Le16(file, fmt + 22), 8 * width);
    if (row.outTag == 0xFFFE) {
        EXPECT_EQ(Le32(file, fmt + 4), 40u);
        // The full width of the container, even where the input said fewer valid bits, as in
        // Ext24Valid20.
        EXPECT_EQ(Le16(file, fmt + 26), 8 * width) << "valid bits";
        EXPECT_EQ(Le32(file, fmt + 28), 0u) << "no channel mask";
        // The sub-format tag takes the first two bytes of the GUID; the fixed tail that follows is
        // compared on the next line.
        EXPECT_EQ(Le16(file, fmt + 32), row.written == Stored::F32 || row.written == Stored::F64 ? 3 : 1);
        EXPECT_TRUE(std::equal(kGuidTail.begin(), kGuidTail.end(), file.begin() + static_cast<long>(fmt + 34)));
    }
    const bool isFloat = row.written == Stored::F32 || row.written == Stored::F64;
    const std::size_t fact = FindChunk(file, "fact");
    EXPECT_EQ(fact != std::string::npos, isFloat);
    if (isFloat && fact != std::string::npos) {
        // "fact" counts whole frames: 2115 values in stereo give 1057.
        EXPECT_EQ(Le32(file, fact + 8), values.size() / row.format.channels);
    }
    // The data chunk's own header is the last thing before the samples, so its name and length are
    // the final 8 bytes of outHeader.
    EXPECT_EQ(std::string(file.begin() + static_cast<long>(row.outHeader - 8),
                          file.begin() + static_cast<long>(row.outHeader - 4)),
              "data");
    EXPECT_EQ(Le32(file, row.outHeader - 4), dataBytes);

    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(LoadLe(file, row.outHeader + i * width, width), Encoded(row.written, values[i]))
            << "value " << i << " = " << values[i];

    // And the output reads back as what was written, through the formulas.
    WaveFile back;
    ASSERT_TRUE(OpenBytes(back, file, Via::Memory, dir)) << back.LastError();
    EXPECT_EQ(back.SampleCount64(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        float value = 0;
        ASSERT_TRUE(back.ReadValue(value));
        // Goes through both formulas because storing loses precision: 0.5 at 16 bits comes back as
        // 16383 / 32767, and -0.0 as plain 0.
        const auto expected = static_cast<float>(Expected(row.written, Encoded(row.written, values[i])));
        ASSERT_EQ(BitsOf(value), BitsOf(expected)) << "value " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Wav, Formats, ::testing::ValuesIn(kFormats),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- A-law and mu-law ----

// A few codes of each law, expanded by hand from the G.711 tables.
struct G711Row {
    const char* name;
    // 6 is A-law, 7 is mu-law.
    std::uint16_t tag;
    std::uint8_t code;
    // On the 16-bit scale, so it is divided by 32767 like any 16-bit sample.
    std::int16_t linear;
};

class G711 : public ::testing::TestWithParam<G711Row> {};

TEST_P(G711, ExpandsTo16BitAndReadsAsThat) {
    const G711Row& row = GetParam();
    TempDir dir;
    WaveFile single;
    WaveFile block;
    // The third code keeps data available after two reads, so the refusal of ReadByteSample below
    // cannot come from the end of the file.
    const Bytes file = SimpleWave(Format{row.tag, 1, 8000, 8, 18}, {row.code, row.code, 0});
    ASSERT_TRUE(OpenBytes(single, file, Via::Memory, dir)) << single.LastError();
    ASSERT_TRUE(OpenBytes(block, file, Via::Memory, dir));
    EXPECT_EQ(single.SampleCount64(), 3u);
    float value = 0;
    ASSERT_TRUE(single.ReadValue(value));
    EXPECT_EQ(BitsOf(value), BitsOf(static_cast<float>(row.linear / 32767.0)));
    float values[2] = {};
    ASSERT_TRUE(block.ReadValues(values, 2));
    EXPECT_EQ(BitsOf(values[0]), BitsOf(value));
    std::uint8_t raw = 0;
    EXPECT_FALSE(block.ReadByteSample(raw)) << "a code is no linear byte";
    EXPECT_STREQ(block.LastError(), "Sample size mismatch");

    // Its output is 16-bit PCM.
    WaveFile output;
    // The codes are not written back: the output takes the expanded width, so its block is 2 bytes
    // and its rate 8000 * 2 bytes per second.
    output.TakeFormatFrom(single);
    EXPECT_EQ(output.formatTag(), 1);
    EXPECT_EQ(output.bitsPerSample(), 16);
    EXPECT_EQ(output.blockAlign(), 2);
    EXPECT_EQ(output.bytesPerSecond(), 16000u);
}

INSTANTIATE_TEST_SUITE_P(
    Wav, G711,
    ::testing::Values(G711Row{"ALawSmallestPositive", 6, 0xD5, 8}, G711Row{"ALawSmallestNegative", 6, 0x55, -8},
                      G711Row{"ALawLargest", 6, 0xAA, 32256}, G711Row{"ALawMostNegative", 6, 0x2A, -32256},
                      G711Row{"ALawSegmentOne", 6, 0xC5, 264}, G711Row{"MuLawZero", 7, 0xFF, 0},
                      G711Row{"MuLawNegativeZero", 7, 0x7F, 0}, G711Row{"MuLawLargest", 7, 0x80, 32124},
                      G711Row{"MuLawMostNegative", 7, 0x00, -32124}, G711Row{"MuLawSmall", 7, 0xFE, 8}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Refusals ----

struct Refusal {
    const char* name;
    Bytes file;
    // Null for the one row whose file and text the test fills in itself.
    const char* text;
};

Bytes WithFormat(const Format& format) { return SimpleWave(format, Bytes(16, 0)); }

Bytes BadGuid() {
    Bytes file = WithFormat(Ext(16));
    // 12 bytes of RIFF header, 8 of chunk header, 24 up to the GUID and 2 for the sub-format tag.
    // The byte belongs to the GUID's first field, stored lowest byte first, which turns 00000001
    // into 00110001.
    file[12 + 8 + 24 + 2] = 0x11;  // a byte of the GUID tail
    return file;
}

// Keeps the extensible tag but shortens the chunk. The GUID ends at byte 40, so neither 18 nor 30
// bytes can hold it, and opening fails as it does for a cut format chunk.
Bytes ExtensibleFmt(std::size_t size) {
    Format f = Ext(16);
    f.size = size;
    return WithFormat(f);
}

// The text names the width only where the encoding is known but that width is not supported. For
// extensible files it gives both tags.
std::vector<Refusal> Refusals() {
    Format adpcm{0x11, 1, 8000, 4, 20};
    return {
        {"ImaAdpcm", WithFormat(adpcm), "Unsupported WAV encoding: IMA ADPCM (format 0x0011)"},
        {"Adpcm", WithFormat(Format{2, 1, 8000, 4, 50}), "Unsupported WAV encoding: ADPCM (format 0x0002)"},
        {"Mp3", WithFormat(Format{0x55, 2, 44100, 0, 30}), "Unsupported WAV encoding: MPEG Layer 3 (format 0x0055)"},
        {"Unknown", WithFormat(Format{0x1234, 2, 44100, 16}), "Unsupported WAV encoding: unknown (format 0x1234)"},
        {"TagZero", WithFormat(Format{0, 2, 44100, 16}), "Unsupported WAV encoding: unknown (format 0x0000)"},
        {"Float16", WithFormat(Format{3, 1, 44100, 16, 18}),
         "Unsupported WAV encoding: 16-bit IEEE float (format 0x0003)"},
        {"Pcm0", WithFormat(Format{1, 1, 44100, 0}), "Unsupported WAV encoding: 0-bit PCM (format 0x0001)"},
        {"Pcm48", WithFormat(Format{1, 1, 44100, 48}), "Unsupported WAV encoding: 48-bit PCM (format 0x0001)"},
        {"ALaw16", WithFormat(Format{6, 1, 8000, 16, 18}), "Unsupported WAV encoding: 16-bit A-law (format 0x0006)"},
        {"Pcm24BlockOf4", SimpleWave(Format{1, 1, 44100, 24}, {}) /* patched below */, nullptr},
        {"Pcm24NoChannels", WithFormat(Format{1, 0, 44100, 24}),
         "Unsupported WAV encoding: 24-bit PCM (format 0x0001) with 0 channels in blocks of 0 bytes"},
        {"ExtensibleAdpcm", WithFormat(Ext(4, 0x11)),
         "Unsupported WAV encoding: IMA ADPCM (format 0xFFFE, sub-format 0x0011)"},
        {"ExtensibleContainer20", WithFormat(Ext(20)),
         "Unsupported WAV encoding: 20-bit PCM (format 0xFFFE, sub-format 0x0001)"},
        {"ExtensibleForeignGuid", BadGuid(),
         "Unsupported WAV encoding: sub-format {00110001-0000-0010-8000-00AA00389B71} (format 0xFFFE)"},
        {"ExtensibleWithoutExtension", ExtensibleFmt(18), "Error reading format chunk"},
        {"ExtensibleCutShort", ExtensibleFmt(30), "Error reading format chunk"},
    };
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, OnOpeningWithATextThatNamesTheEncoding) {
    // A copy, since the row with a null text is completed below and the parameter itself is const.
    Refusal row = GetParam();
    std::string text = row.text != nullptr ? row.text : "";
    if (row.text == nullptr) {
        // 24-bit mono samples in blocks of 4 bytes: the samples could not be found.
        row.file = Riff(Join({Chunk("fmt ",
                                    [] {
                                        Bytes b = FormatBody(Format{1, 1, 44100, 24});
                                        // Byte 12 of the format body is the low byte of the block
                                        // size, which was 3 for one 24-bit channel.
                                        b[12] = 4;
                                        return b;
                                    }()),
                              Chunk("data", Bytes(8, 0))}));
        text = "Unsupported WAV encoding: 24-bit PCM (format 0x0001) with 1 channels in blocks of 4 bytes";
    }
    TempDir dir;
    for (Via via : {Via::File, Via::Memory}) {
        WaveFile wave;
        EXPECT_FALSE(OpenBytes(wave, row.file, via, dir));
        ASSERT_NE(wave.LastError(), nullptr);
        EXPECT_EQ(std::string(wave.LastError()), text);
        EXPECT_FALSE(wave.isInput());
        float value = 1.0f;
        // A refused file must not be readable afterwards, although bytes are there.
        EXPECT_FALSE(wave.ReadValue(value));
    }
}

INSTANTIATE_TEST_SUITE_P(Wav, Refused, ::testing::ValuesIn(Refusals()),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Headers of outputs: RF64 ----

// A length that needs 64 bits turns the reserved "JUNK" into "ds64" in place,
// and the classic header into an RF64 one 36 bytes longer.
struct HeaderRow {
    const char* name;
    WaveFormat format;
    // Only a number: the tests build the header alone, so gigabyte lengths need no file.
    std::uint64_t dataLength;
    bool rf64;
    std::size_t size;
};

class Headers : public ::testing::TestWithParam<HeaderRow> {};

TEST_P(Headers, SwitchToRf64WhereALengthWouldNotFit) {
    const HeaderRow& row = GetParam();
    const std::vector<unsigned char> h = BuildHeader(row.format, row.dataLength);
    const Bytes header(h.begin(), h.end());
    ASSERT_EQ(header.size(), row.size);
    EXPECT_EQ(NeedsRf64(row.format, row.dataLength), row.rf64);
    // Only a classic header that stays classic leaves odd data unpadded; the RF64 form of the same
    // format pads it.
    const std::uint64_t pad = HasClassicHeader(row.format) && !row.rf64 ? 0 : row.dataLength % 2;
    const std::uint64_t riff = header.size() - 8 + row.dataLength + pad;
    if (!row.rf64) {
        EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
        EXPECT_EQ(Le32(header, 4), riff);
        EXPECT_EQ(Le32(header, header.size() - 4), row.dataLength);
        return;
    }
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RF64");
    EXPECT_EQ(Le32(header, 4), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(header.begin() + 12, header.begin() + 16), "ds64");
    // Three 64-bit fields (RIFF length, data length, frame count) and a 32-bit table length: 8 + 8
    // + 8 + 4.
    EXPECT_EQ(Le32(header, 16), 28u);
    const auto le64 = [&](std::size_t at) {
        return Le32(header, at) | static_cast<std::uint64_t>(Le32(header, at + 4)) << 32;
    };
    EXPECT_EQ(le64(20), riff);
    EXPECT_EQ(le64(28), row.dataLength);
    EXPECT_EQ(le64(36), row.dataLength / row.format.blockAlign);
    // The old 32-bit field only points to "ds64", where the real length was checked above.
    EXPECT_EQ(Le32(header, header.size() - 4), 0xFFFFFFFFu);
}

const WaveFormat kStereo16 = WaveFormat::Pcm(16, 2, 44100);
const WaveFormat kFloatMono = WaveFormat::Float(32, 1, 48000);
const WaveFormat kSix24 = WaveFormat::Pcm(24, 6, 48000);

// The largest RIFF length allowed is 0xFFFFFFFE. Classic adds 36 to the data, so 0xFFFFFFDA just
// fits and one more does not. Float adds 86. Extensible adds 96 and a pad byte for odd data:
// 0xFFFFFFFE - 97 just fits, and the next odd length, 2 bytes more, does not.
INSTANTIATE_TEST_SUITE_P(
    Wav, Headers,
    ::testing::Values(HeaderRow{"ClassicEmpty", kStereo16, 0, false, 44},
                      HeaderRow{"ClassicLargestRiff", kStereo16, 0xFFFFFFDAull, false, 44},
                      // data + 36 would be 0xFFFFFFFF, which readers take as "unknown".
                      HeaderRow{"ClassicRiffWouldBeUnknown", kStereo16, 0xFFFFFFDBull, true, 80},
                      HeaderRow{"ClassicDataWithin36BytesOf4GiB", kStereo16, 0xFFFFFFF0ull, true, 80},
                      HeaderRow{"Classic5GiB", kStereo16, 5ull << 30, true, 80},
                      HeaderRow{"FloatEmpty", kFloatMono, 0, false, 94},
                      HeaderRow{"FloatLargestRiff", kFloatMono, 0xFFFFFFFEull - 86, false, 94},
                      HeaderRow{"FloatRiffTooLong", kFloatMono, 0xFFFFFFFEull - 85, true, 94},
                      HeaderRow{"Float5GiB", kFloatMono, 5ull << 30, true, 94},
                      HeaderRow{"Extensible6Channels5GiB", kSix24, 5ull << 30, true, 104},
                      // Odd data: the pad byte counts in the RIFF length.
                      HeaderRow{"ExtensibleOddLargestRiff", kSix24, 0xFFFFFFFEull - 97, false, 104},
                      HeaderRow{"ExtensibleOddOneMore", kSix24, 0xFFFFFFFEull - 95, true, 104}),
    [](const auto& row) { return std::string(row.param.name); });

// An RF64 file reads by its "ds64" lengths; the 32-bit fields only say "see there".
TEST(Rf64, ReadsByTheDs64Lengths) {
    const Bytes samples = Words({1, 2, 3, 4, 5, 6});
    Bytes ds64;
    // "WAVE" 4, the ds64 chunk 36, the format chunk 24, the data header 8, the samples 12 and the
    // LIST chunk 12.
    AppendLe(ds64, 4 + 36 + 24 + 8 + samples.size() + 12, 8);  // RF64 length
    // Shorter than the 12 bytes stored, so a reader that ignored "ds64" and ran to the end of the
    // file would report a different length.
    AppendLe(ds64, 8, 8);                                      // data: four samples of the six
    AppendLe(ds64, 2, 8);
    AppendLe(ds64, 0, 4);
    const Bytes file = Container("RF64", "WAVE",
                                 Join({Chunk("ds64", ds64), Chunk("fmt ", FormatBody(Format{1, 2, 8000, 16})),
                                       Chunk("data", samples, {0xFFFFFFFF}), Chunk("LIST", Bytes(4, 0))}),
                                 0xFFFFFFFF);
    TempDir dir;
    for (Via via : {Via::File, Via::Memory}) {
        WaveFile wave;
        ASSERT_TRUE(OpenBytes(wave, file, via, dir)) << wave.LastError();
        // 8 bytes, two stereo frames of 16 bits, although more bytes follow.
        EXPECT_EQ(wave.dataLength(), 8u);
        EXPECT_EQ(wave.FrameCount64(), 2u);
        std::int16_t sample = 0;
        ASSERT_TRUE(wave.ReadWordSample(sample));
        EXPECT_EQ(sample, 1);
    }
}

// Without a usable "ds64" (a streaming writer that never came back), 0xFFFFFFFF
// runs to the end of the file, as in a RIFF file.
TEST(Rf64, WithoutDs64TheDataRunsToTheEnd) {
    // The data chunk comes last, so running to the end takes in exactly these 6 bytes: three mono
    // samples.
    const Bytes samples = Words({1, 2, 3});
    const Bytes file = Container(
        "RF64", "WAVE", Join({Chunk("fmt ", FormatBody(Format{1, 1, 8000, 16})), Chunk("data", samples, {0xFFFFFFFF})}),
        0xFFFFFFFF);
    TempDir dir;
    WaveFile wave;
    ASSERT_TRUE(OpenBytes(wave, file, Via::Memory, dir)) << wave.LastError();
    EXPECT_EQ(wave.SampleCount64(), 3u);
}

// ---- Channel mask and interleaved multi-channel outputs ----

TEST(ChannelMask, IsWrittenWhereTheHeaderHasOne) {
    TempDir dir;
    WaveFile extensible;
    // 24-bit PCM gets the extensible header, the one with room for a mask.
    extensible.SetFormat(WaveFormat::Pcm(24, 1, 48000));
    extensible.SetChannelMask(kSpeakerLowFrequency);
    ASSERT_TRUE(extensible.CreateOutput(dir.file("lfe.wav")));
    ASSERT_TRUE(extensible.Close());
    const Bytes file = ReadBytesFrom(dir.file("lfe.wav"));
    const std::size_t fmt = FindChunk(file, "fmt ");
    ASSERT_NE(fmt, std::string::npos);
    // The mask lies 20 bytes into the format body, after the 8 bytes of chunk header.
    EXPECT_EQ(Le32(file, fmt + 28), kSpeakerLowFrequency);

    // A classic header has no mask: it stays the 44 bytes it always was.
    WaveFile classic;
    classic.SetFormat(WaveFormat::Pcm(16, 1, 48000));
    classic.SetChannelMask(kSpeakerFrontCenter);
    ASSERT_TRUE(classic.CreateOutput(dir.file("fc.wav")));
    ASSERT_TRUE(classic.Close());
    EXPECT_EQ(ReadBytesFrom(dir.file("fc.wav")).size(), 44u);

    // Intermediate files made from a masked file carry none.
    WaveFile input;
    ASSERT_TRUE(input.OpenInput(dir.file("lfe.wav")));
    EXPECT_EQ(input.channelMask(), kSpeakerLowFrequency);
    WaveFile temp;
    temp.TakeFormatFrom(input);
    // TakeFormatFrom leaves the mask behind, so an output that needs one has to set it itself.
    EXPECT_EQ(temp.channelMask(), 0u);
}

TEST(WriteFrames, InterleavesOnePlanePerChannel) {
    TempDir dir;
    constexpr std::size_t kFrames = 2500;  // more than one step of the interleaving
    std::vector<std::vector<float>> planes(6, std::vector<float>(kFrames));
    // The planes lie 0.125 apart and vary by at most 0.06 within themselves, so no value occurs in
    // two channels and a swapped channel is noticed. All stay within full scale, so nothing is
    // limited.
    for (std::size_t c = 0; c < 6; ++c)
        for (std::size_t i = 0; i < kFrames; ++i)
            planes[c][i] = static_cast<float>(c) / 8.0f - static_cast<float>(i % 7) / 100.0f;
    // These point into the planes, which must not be resized or destroyed before WriteFrames
    // returns.
    std::vector<const float*> pointers;
    for (const auto& plane : planes) pointers.push_back(plane.data());

    WaveFile output;
    output.SetFormat(WaveFormat::Pcm(24, 6, 48000));
    // Six bits are set, one for each of the six channels.
    output.SetChannelMask(0x60F);
    ASSERT_TRUE(output.CreateOutput(dir.file("six.wav")));
    ASSERT_TRUE(output.WriteFrames(pointers.data(), kFrames));
    ASSERT_TRUE(output.Close());

    WaveFile input;
    ASSERT_TRUE(input.OpenInput(dir.file("six.wav"))) << input.LastError();
    EXPECT_EQ(input.channels(), 6);
    EXPECT_EQ(input.channelMask(), 0x60Fu);
    ASSERT_EQ(input.FrameCount64(), kFrames);
    std::vector<float> all(6 * kFrames);
    ASSERT_TRUE(input.ReadValues(all.data(), all.size()));
    for (std::size_t i = 0; i < kFrames; ++i)
        for (std::size_t c = 0; c < 6; ++c) {
            // The value as it survives 24 bits: cut toward zero on writing and divided by the same
            // factor on reading, so the comparison can be exact.
            const auto expected = static_cast<float>(static_cast<std::int32_t>(planes[c][i] * 8388607.0) / 8388607.0);
            // Interleaved order: sample c of frame i lies at i * 6 + c.
            ASSERT_EQ(all[i * 6 + c], expected) << "frame " << i << " channel " << c;
        }
}

}  // namespace
}  // namespace wexlo::testing
