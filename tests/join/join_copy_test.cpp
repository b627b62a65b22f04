// The join copies samples: what each channel file stores comes out in the 5.1
// file unchanged, or widened by a shift, never through the operators'
// single-precision values. FLAC output is decoded by FFmpeg, so the encoder's
// side is judged from outside.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "channel_set.h"
#include "join/join_channels.h"
#include "join/join_inputs.h"
#include "process_run.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav/sample_convert.h"
#include "wav/wave_file.h"

namespace wexlo::testing {
namespace {

namespace sc = sample_convert;

// How the samples of a test file are stored: unsigned 8-bit, signed 16-, 24- and 32-bit integers,
// or 32-bit float.
enum class Kind { U8, S16, S24, S32, F32 };

WaveFormat formatOf(Kind kind) {
    switch (kind) {
        case Kind::U8: return WaveFormat::Pcm(8, 1, 48000);
        case Kind::S16: return WaveFormat::Pcm(16, 1, 48000);
        case Kind::S24: return WaveFormat::Pcm(24, 1, 48000);
        case Kind::S32: return WaveFormat::Pcm(32, 1, 48000);
        // Float leaves the switch for the return below. With no default case, compilers can warn
        // when a new kind is not handled here.
        case Kind::F32: break;
    }
    return WaveFormat::Float(32, 1, 48000);
}

// The stored bytes of the values: signed integers (8-bit ones stored with
// their offset of 128) or floats.
std::vector<unsigned char> bytesOf(Kind kind, const std::vector<double>& values) {
    std::vector<unsigned char> bytes;
    for (const double value : values) {
        // Four bytes fit the widest kind; narrower ones fill the front part.
        unsigned char at[4];
        const auto integer = static_cast<std::int32_t>(value);
        switch (kind) {
            // The byte is complete here, so continue moves on to the next value and skips the
            // insert below. A break would leave just the switch and append bytes of the buffer as
            // well. The offset turns -128 into 0 and 127 into 255.
            case Kind::U8: bytes.push_back(static_cast<unsigned char>(integer + 128)); continue;
            case Kind::S16: sc::StoreWord(at, static_cast<std::int16_t>(integer)); break;
            case Kind::S24: sc::StoreInt24(at, integer); break;
            case Kind::S32: sc::StoreInt32(at, integer); break;
            case Kind::F32: sc::StoreFloat(at, static_cast<float>(value)); break;
        }
        // Copies as many bytes as the kind occupies: 2 for S16, 3 for S24, 4 for S32 and F32.
        bytes.insert(bytes.end(), at, at + SampleBytes(KindOf(formatOf(kind))));
    }
    return bytes;
}

// Builds the bytes itself and hands them over through WriteBytes, so a test decides exactly what
// is stored. The format has to be set before the output is created. A failed ASSERT ends this
// helper but not the test that called it.
void writeRaw(const std::string& path, Kind kind, const std::vector<double>& values) {
    WaveFile file;
    file.SetFormat(formatOf(kind));
    ASSERT_TRUE(file.CreateOutput(path));
    const std::vector<unsigned char> bytes = bytesOf(kind, values);
    ASSERT_TRUE(file.WriteBytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.Close());
}

// Channel c holds the values turned by c places, so a channel in the wrong place shows.
std::vector<double> turned(const std::vector<double>& values, std::size_t c) {
    std::vector<double> out(values.size());
    // The index wraps around: {a, b, c, d} turned by 1 is {b, c, d, a}. An empty list never
    // reaches the modulo, as the loop does not run.
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[(i + c) % values.size()];
    return out;
}

// The output's samples, frame by frame, as integers at its width (or floats).
std::vector<double> readWav(const std::string& path) {
    WaveFile file;
    EXPECT_TRUE(file.OpenInput(path)) << file.LastError();
    const std::size_t width = SampleBytes(file.sampleKind());
    // The buffer takes the whole data part, so one read is enough for these small files.
    std::vector<unsigned char> bytes(file.dataLength());
    EXPECT_TRUE(file.ReadBytes(bytes.data(), bytes.size()));
    std::vector<double> values;
    // Steps by the sample width and stops before an incomplete sample at the end.
    for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
        switch (file.sampleKind()) {
            // Takes off the offset that bytesOf added: a stored 128 is silence and becomes 0.
            case SampleKind::U8: values.push_back(bytes[at] - 128); break;
            case SampleKind::S16: values.push_back(sc::LoadWord(&bytes[at])); break;
            case SampleKind::S24: values.push_back(sc::LoadInt24(&bytes[at])); break;
            case SampleKind::S32: values.push_back(sc::LoadInt32(&bytes[at])); break;
            case SampleKind::F32: values.push_back(sc::LoadFloat(&bytes[at])); break;
            // Returns what was read so far; the caller's size check then fails too.
            default: ADD_FAILURE() << "unexpected sample kind"; return values;
        }
    }
    return values;
}

// FFmpeg decodes FLAC to 32-bit samples: a b-bit value v comes out as v << (32 - b).
std::vector<double> readFlac(const std::string& path, int bits, const TempDir& dir) {
    const std::string raw = dir.file("decoded.raw");
    // The output is raw samples without a header, so the file can be cut into 4-byte values from
    // its first byte. The -y option lets a later call in the same folder write over decoded.raw
    // instead of stopping at a question.
    const ProcessResult decode = RunProcess(
        {WEXLO_FFMPEG, "-v", "error", "-y", "-i", path, "-f", "s32le", "-acodec", "pcm_s32le", raw}, dir.path());
    // Not fatal, because the function returns a value. After a failed decode the list normally has
    // the wrong size, which the callers check before they index it.
    EXPECT_EQ(decode.exitCode, 0) << decode.err;
    const std::string bytes = contentsOf(raw);
    std::vector<double> values;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // Undoes the scaling, with the sign kept: at 16 bits, 430 arrives as 430 * 65536 and the
        // shift by 16 gives 430 again; at 24 bits the shift is 8. The parameter bits must be the
        // width of the FLAC file, or the values come out scaled by a power of two.
        values.push_back(sc::LoadInt32(reinterpret_cast<const unsigned char*>(bytes.data() + at)) >> (32 - bits));
    }
    return values;
}

// NaN is unequal to itself, so it can stand among the inputs of a case but not among the expected
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The four lists of a case must have the same length. The frame count is taken from in, and the
// expected lists are indexed up to it.
struct CopyCase {
    const char* name;
    Kind kind;               // of FL FR FC SL SR
    // Separate from kind so that a case can put one file of another width among five equal ones
    // and show what widening does to it.
    Kind lfeKind;            // of the LFE
    std::vector<double> in;  // each channel's samples (turned by its place)
    std::vector<double> lfeIn;
    const char* extension;
    const char* format;
    // Used to scale decoded FLAC back; WAV output tells its own width when it is read.
    int bits;                 // of the output
    // Given at the output's width. Going from 32 to 24 bits divides by 256 and rounds: 384 is 1.5
    // and becomes 2, -384 is -1.5 and becomes -1, 383 is just under 1.5 and becomes 1. The largest
    // value, 2147483647, would round up to 8388608 and is held at 8388607.
    std::vector<double> out;  // what the other channels hold in the output
    // Where the LFE is narrower than the output its values are multiplied: 8-bit 127 among 16-bit
    // files becomes 127 * 256 = 32512, and 16-bit 430 among 24-bit files becomes 110080.
    std::vector<double> lfeOut;
};

class JoinCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(JoinCopy, EachChannelHoldsItsSamples) {
    const CopyCase& test = GetParam();
    TempDir dir;
    std::array<std::string, 6> files;
    for (std::size_t c = 0; c < 6; ++c) {
        files[c] = dir.file("movie_" + std::to_string(c) + ".wav");
        // Index 3 is the LFE in the order the join takes its files, FL FR FC LFE SL SR.
        const bool lfe = c == 3;
        // Turning by the index gives neighbouring channels different first samples, so samples
        // written to the wrong place do not match.
        writeRaw(files[c], lfe ? test.lfeKind : test.kind, turned(lfe ? test.lfeIn : test.in, c));
    }
    const std::string output = dir.file(std::string("set") + test.extension);
    const JoinOutcome outcome = joinChannels(files, output, JoinLayout::Side);
    ASSERT_TRUE(outcome.written) << outcome.error;
    EXPECT_EQ(outcome.format, test.format);

    const std::vector<double> got =
        std::string(test.extension) == ".flac" ? readFlac(output, test.bits, dir) : readWav(output);
    const std::size_t frames = test.in.size();
    // Fatal, because the loops below index got without a check of their own.
    ASSERT_EQ(got.size(), frames * 6);
    for (std::size_t c = 0; c < 6; ++c) {
        // The expected list is turned by the same number of places as the input. That works
        // because each sample is converted by itself, whatever stands next to it.
        const std::vector<double> want = turned(c == 3 ? test.lfeOut : test.out, c);
        for (std::size_t i = 0; i < frames; ++i) {
            // Frames are interleaved: frame 2 of channel 3 is at 2 * 6 + 3 = 15. Comparing for
            // equality is right here, since a double holds 32-bit integers and single-precision
            // floats exactly.
            EXPECT_EQ(got[i * 6 + c], want[i]) << "channel " << c << ", frame " << i;
        }
    }
}

// 430 is where the old float path lost one (430 / 32767 * 32767 truncated is
// 429); 20000 is where scaling by 32768 on the way to FLAC gained one.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinCopy,
    ::testing::Values(CopyCase{"Pcm16ToWavByteForByte",
                               Kind::S16,
                               Kind::S16,
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               ".wav",
                               "16-bit WAV",
                               16,
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               {430, -430, 32767, -32768, 20000, 1, -1, 0}},
                      CopyCase{"Pcm16ToFlac",
                               Kind::S16,
                               Kind::S16,
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               ".flac",
                               "16-bit FLAC",
                               16,
                               {430, -430, 32767, -32768, 20000, 1, -1, 0},
                               {430, -430, 32767, -32768, 20000, 1, -1, 0}},
                      CopyCase{"Pcm8AmongPcm16IsShifted",
                               Kind::S16,
                               Kind::U8,
                               {430, -430, 32767, -32768},
                               {-128, 127, 0, -1},
                               ".wav",
                               "16-bit WAV",
                               16,
                               {430, -430, 32767, -32768},
                               {-32768, 32512, 0, -256}},
                      CopyCase{"Pcm24ToWavAndAPcm16LfeWidened",
                               Kind::S24,
                               Kind::S16,
                               {8388607, -8388608, 4321, -1},
                               {430, -32768, 32767, -1},
                               ".wav",
                               "24-bit WAV",
                               24,
                               {8388607, -8388608, 4321, -1},
                               {430 * 256, -8388608, 32767 * 256, -256}},
                      CopyCase{"Pcm24ToFlac",
                               Kind::S24,
                               Kind::S24,
                               {8388607, -8388608, 4321, -1},
                               {8388607, -8388608, 4321, -1},
                               ".flac",
                               "24-bit FLAC",
                               24,
                               {8388607, -8388608, 4321, -1},
                               {8388607, -8388608, 4321, -1}},
                      CopyCase{"Pcm32ToFlacRoundsTo24",
                               Kind::S32,
                               Kind::S32,
                               {2147483647, -2147483647 - 1, 384, -384},
                               {2147483647, -2147483647 - 1, 384, 383},
                               ".flac",
                               "24-bit FLAC",
                               24,
                               {8388607, -8388608, 2, -1},
                               {8388607, -8388608, 2, 1}},
                      // Floats to FLAC: x * 2^23 rounded to nearest (ties to even), clipped, NaN as silence.
                      CopyCase{"FloatToFlac24",
                               Kind::F32,
                               Kind::F32,
                               {0.5, -1.0, 1.0, 1.5, kNaN, 2.5 / 8388608.0},
                               {0.5, -1.0, 1.0, 1.5, kNaN, 3.5 / 8388608.0},
                               ".flac",
                               "24-bit FLAC",
                               24,
                               {4194304, -8388608, 8388607, 8388607, 0, 2},
                               {4194304, -8388608, 8388607, 8388607, 0, 4}},
                      CopyCase{"FloatToWavBitForBit",
                               Kind::F32,
                               Kind::F32,
                               {0.1, -1.5, 1e-30, 0.0},
                               {0.1, -1.5, 1e-30, 0.0},
                               ".wav",
                               "32-bit float WAV",
                               32,
                               {static_cast<float>(0.1), -1.5, static_cast<float>(1e-30), 0.0},
                               {static_cast<float>(0.1), -1.5, static_cast<float>(1e-30), 0.0}},
                      // An integer LFE among floats: s / 2^(n-1), exactly.
                      CopyCase{"Pcm16AmongFloatToWav",
                               Kind::F32,
                               Kind::S16,
                               {0.25, -0.25, 0.5, 1.0},
                               {16384, -32768, 430, 32767},
                               ".wav",
                               "32-bit float WAV",
                               32,
                               {0.25, -0.25, 0.5, 1.0},
                               {0.5, -1.0, 430.0 / 32768.0, 32767.0 / 32768.0}}),
    [](const auto& param) { return std::string(param.param.name); });

// The whole 16-bit range, both formats: every value comes out as it went in.
TEST(JoinCopy, EverySixteenBitValueSurvivesBothFormats) {
    TempDir dir;
    std::vector<double> values;
    // The counter is an int because a 16-bit one could not go past 32767 and the loop would not
    // end. The list has 65536 values.
    for (int v = -32768; v <= 32767; ++v) values.push_back(v);
    std::array<std::string, 6> files;
    for (std::size_t c = 0; c < 6; ++c) {
        files[c] = dir.file("all_" + std::to_string(c) + ".wav");
        // A thousand places per channel keeps the six files apart: channel 0 starts at -32768,
        // channel 1 at -31768. The files are written once and serve both outputs.
        writeRaw(files[c], Kind::S16, turned(values, c * 1000));
    }
    for (const char* name : {"all.wav", "all.flac"}) {
        const JoinOutcome outcome = joinChannels(files, dir.file(name), JoinLayout::Side);
        // Stops the whole test, so a failed WAV join means FLAC is not tried.
        ASSERT_TRUE(outcome.written) << outcome.error;
        const std::vector<double> got =
            std::string(name) == "all.flac" ? readFlac(dir.file(name), 16, dir) : readWav(dir.file(name));
        ASSERT_EQ(got.size(), values.size() * 6) << name;
        // Differences are counted and judged once per format. A check for each of the 393216
        // samples would flood the log if the copy broke.
        std::size_t wrong = 0;
        for (std::size_t c = 0; c < 6; ++c) {
            // Must use the same turn as the writing loop above, or correct output would be counted
            // as wrong.
            const std::vector<double> want = turned(values, c * 1000);
            for (std::size_t i = 0; i < values.size(); ++i) wrong += got[i * 6 + c] != want[i] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << name;
    }
}

}  // namespace
}  // namespace wexlo::testing
