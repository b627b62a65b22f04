// Files of every format as SoX and FFmpeg write them read correctly, and what
// we write in every format reads correctly in SoX and ffprobe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

// Runs a command line through the shell, stderr included, and gives what it printed.
std::string Shell(const std::string& command, int* status = nullptr) {
    // The redirection is appended last, so in a command with a pipe it applies to the last program
    // only; a caller that needs the stderr of an earlier one must redirect it itself.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return "cannot run: " + command;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    // This is the raw wait status rather than an exit code, so callers only compare it with 0,
    // which means the command ran and exited with 0.
    const int result = pclose(pipe);
    if (status != nullptr) *status = result;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // With trailing newlines and spaces gone, callers can compare the text with a bare value such
    // as "2", and a command that printed nothing gives "".
    return text;
}

// Single quotes keep the shell from splitting or expanding the path. The path itself must not
// contain a single quote, which would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals a NaN
// with the same bits. The copy through memcpy avoids reading the float through a pointer of
// another type.
std::uint32_t BitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What one raw sample of the reference decoding reads as.
enum class Raw { U8, S16, S24, S32, F32, F64 };

// The width is in bytes. It turns raw file sizes into sample counts and steps through the
// reference data, so it must agree with the format named by FfmpegRaw.
std::size_t WidthOf(Raw raw) {
    switch (raw) {
        case Raw::U8: return 1;
        case Raw::S16: return 2;
        case Raw::S24: return 3;
        case Raw::S32:
        case Raw::F32: return 4;
        case Raw::F64: return 8;
    }
    return 0;
}

// Computes the expected float independently of WaveFile. The bytes are gathered lowest first, so
// the result does not depend on the byte order of the machine; p must point to at least
// WidthOf(raw) bytes.
float ValueOf(Raw raw, const unsigned char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < WidthOf(raw); ++i) bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    // Sign-extends by flipping the sign bit and subtracting its weight. For 16 bits, 0xFFFE ^
    // 0x8000 is 0x7FFE, or 32766, and 32766 - 32768 gives -2.
    const auto signedOf = [&](int width) {
        const std::uint64_t sign = std::uint64_t{1} << (width - 1);
        return static_cast<double>(static_cast<std::int64_t>(bits ^ sign) - static_cast<std::int64_t>(sign));
    };
    switch (raw) {
        // Bytes are unsigned with their middle at 127: 0 gives -1.0, 127 gives 0.0 and 254 gives
        // 1.0, while 255 lands slightly above 1.0.
        case Raw::U8: return static_cast<float>(static_cast<double>(bits) / 127.0 - 1.0);
        // The division is done in double and narrowed once at the end. Dividing in float could
        // round differently and break the bit-for-bit comparison. The divisor is the largest
        // positive sample, so -32768 reads as slightly less than -1.0.
        case Raw::S16: return static_cast<float>(signedOf(16) / 32767.0);
        case Raw::S24: return static_cast<float>(signedOf(24) / 8388607.0);
        case Raw::S32: return static_cast<float>(signedOf(32) / 2147483647.0);
        case Raw::F32: {
            float f;
            const auto b = static_cast<std::uint32_t>(bits);
            std::memcpy(&f, &b, 4);
            return f;
        }
        case Raw::F64: {
            // The stored double is narrowed to float, so a 64-bit file is compared at float
            // precision.
            double d;
            std::memcpy(&d, &bits, 8);
            return static_cast<float>(d);
        }
    }
    return 0;
}

// ffmpeg's name of a raw format, for decoding to it.
const char* FfmpegRaw(Raw raw) {
    switch (raw) {
        case Raw::U8: return "u8";
        case Raw::S16: return "s16le";
        case Raw::S24: return "s24le";
        case Raw::S32: return "s32le";
        case Raw::F32: return "f32le";
        case Raw::F64: return "f64le";
    }
    return "";
}

// The codec that goes with the container from FfmpegRaw. Commands pass both for the same Raw, so
// that the samples in the raw file have the width and type ValueOf expects.
const char* FfmpegCodec(Raw raw) {
    switch (raw) {
        case Raw::U8: return "pcm_u8";
        case Raw::S16: return "pcm_s16le";
        case Raw::S24: return "pcm_s24le";
        case Raw::S32: return "pcm_s32le";
        case Raw::F32: return "pcm_f32le";
        case Raw::F64: return "pcm_f64le";
    }
    return "";
}

// ---- Their files, read by us ----

struct MadeRow {
    // Becomes the last part of the test name, so it has to be unique in the table and made of
    // characters GoogleTest allows.
    const char* name;
    std::string make;  // command line that writes %OUT%
    // For A-law and mu-law this is S16: the 8-bit codes expand to 16-bit samples, and the values
    // are compared after that expansion.
    Raw reference;     // the raw form ffmpeg decodes the file to, sample for sample
    std::uint16_t channels;
    std::uint32_t mask;  // expected channel mask; 0 where the header has none
};

// The options stand right before the output name because sox applies format options to the file
// that follows them. At 8000 Hz, 0.05 seconds make 400 frames, well above the minimum the test
// asks for.
std::string Sox(const std::string& options, int channels = 2, int rate = 8000) {
    return "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + options +
           " %OUT% synth 0.05 sine 300 sine 1234 gain -1";
}

// The layout goes to the shell unquoted, so parentheses in it must arrive escaped, as in the
// six-channel row. The source gives 2400 frames at 48000 Hz; the rows that resample to 8000 Hz
// keep about 400.
std::string Ffmpeg(const std::string& options, const std::string& layout = "stereo") {
    return "ffmpeg -v error -y -f lavfi -i 'sine=frequency=300:duration=0.05:sample_rate=48000' -af 'volume=0.9' "
           "-af aformat=channel_layouts=" +
           layout + " " + options + " %OUT%";
}

// A mask has one bit for each speaker: 0x3 is front left and right, 0x4 is front centre, and 0x60F
// has six bits set for the six channels of 5.1 with side speakers. The two tools differ on mono
// float: the SoX rows expect no mask, the FFmpeg rows 0x4.
const MadeRow kMade[] = {
    {"SoxPcm8", Sox("-b 8 -e unsigned-integer"), Raw::U8, 2, 0},
    {"SoxPcm16", Sox("-b 16 -e signed-integer"), Raw::S16, 2, 0},
    {"SoxPcm24", Sox("-b 24 -e signed-integer"), Raw::S24, 2, 0x3},
    {"SoxPcm32", Sox("-b 32 -e signed-integer"), Raw::S32, 2, 0x3},
    {"SoxFloat32", Sox("-b 32 -e floating-point", 1), Raw::F32, 1, 0},
    {"SoxFloat64", Sox("-b 64 -e floating-point", 1), Raw::F64, 1, 0},
    {"SoxALaw", Sox("-e a-law", 1), Raw::S16, 1, 0},
    {"SoxMuLaw", Sox("-e mu-law", 1), Raw::S16, 1, 0},
    {"FfmpegPcm16", Ffmpeg("-c:a pcm_s16le"), Raw::S16, 2, 0},
    {"FfmpegPcm24", Ffmpeg("-c:a pcm_s24le"), Raw::S24, 2, 0x3},
    {"FfmpegPcm32", Ffmpeg("-c:a pcm_s32le"), Raw::S32, 2, 0x3},
    {"FfmpegFloat32", Ffmpeg("-c:a pcm_f32le", "mono"), Raw::F32, 1, 0x4},
    {"FfmpegFloat64", Ffmpeg("-c:a pcm_f64le"), Raw::F64, 2, 0x3},
    {"FfmpegALaw", Ffmpeg("-c:a pcm_alaw -ar 8000", "mono"), Raw::S16, 1, 0},
    {"FfmpegMuLaw", Ffmpeg("-c:a pcm_mulaw -ar 8000", "mono"), Raw::S16, 1, 0},
    {"FfmpegRf64Pcm16", Ffmpeg("-c:a pcm_s16le -rf64 always"), Raw::S16, 2, 0},
    {"FfmpegRf64Float32", Ffmpeg("-c:a pcm_f32le -rf64 always", "mono"), Raw::F32, 1, 0x4},
    {"FfmpegSixChannels24", Ffmpeg("-c:a pcm_s24le", "5.1\\(side\\)"), Raw::S24, 6, 0x60F},
};

class MadeElsewhere : public ::testing::TestWithParam<MadeRow> {};

// ffmpeg's own decoding of the file serves as the reference, and both the per-sample and the block
// reads must match it bit for bit.
TEST_P(MadeElsewhere, ReadsAsTheirDecoding) {
    const MadeRow& row = GetParam();
    TempDir dir;
    const std::string wav = dir.file("made.wav");
    const std::string raw = dir.file("made.raw");
    std::string make = row.make;
    // The 5 is the length of "%OUT%". Every command in the table has to contain the marker,
    // because replace throws when find gives npos.
    make.replace(make.find("%OUT%"), 5, Quoted(wav));
    int status = 0;
    const std::string said = Shell(make, &status);
    ASSERT_EQ(status, 0) << make << "\n" << said;
    // At this log level ffmpeg prints errors only, so any text at all means the decoding went
    // wrong, and the message shows up in the failure.
    ASSERT_EQ(Shell("ffmpeg -v error -y -i " + Quoted(wav) + " -f " + FfmpegRaw(row.reference) + " -c:a " +
                        FfmpegCodec(row.reference) + " " + Quoted(raw),
                    &status),
              "");
    const Bytes reference = ReadBytesFrom(raw);
    // Counts samples over all channels, not frames: a stereo file of 400 frames has 800.
    // SampleCount64 is held to the same meaning below.
    const std::size_t count = reference.size() / WidthOf(row.reference);
    // Guards against an empty or nearly empty reference, with which the comparison loop would pass
    // without checking much.
    ASSERT_GT(count, 100u);

    // Two readers on the same file, so that the block read does not move the position of the
    // per-sample reads.
    WaveFile single;
    WaveFile block;
    ASSERT_TRUE(single.OpenInput(wav)) << single.LastError();
    ASSERT_TRUE(block.OpenInput(wav));
    EXPECT_EQ(single.channels(), row.channels);
    EXPECT_EQ(single.channelMask(), row.mask);
    ASSERT_EQ(single.SampleCount64(), count);
    std::vector<float> values(count);
    ASSERT_TRUE(block.ReadValues(values.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
        float value = 0;
        ASSERT_TRUE(single.ReadValue(value));
        const float expected = ValueOf(row.reference, reference.data() + i * WidthOf(row.reference));
        ASSERT_EQ(BitsOf(value), BitsOf(expected)) << "sample " << i;
        ASSERT_EQ(BitsOf(values[i]), BitsOf(expected)) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Wav, MadeElsewhere, ::testing::ValuesIn(kMade),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MadeElsewhere, AdpcmIsRefusedByName) {
    TempDir dir;
    const std::string wav = dir.file("ima.wav");
    int status = 0;
    // The printed text is dropped; only the status matters, to tell a missing encoder from a
    // refusal by WaveFile.
    Shell("ffmpeg -v error -y -f lavfi -i 'sine=duration=0.05' -c:a adpcm_ima_wav " + Quoted(wav), &status);
    ASSERT_EQ(status, 0);
    WaveFile wave;
    EXPECT_FALSE(wave.OpenInput(wav));
    EXPECT_STREQ(wave.LastError(), "Unsupported WAV encoding: IMA ADPCM (format 0x0011)");
    // A refused file must not leave a sample count behind.
    EXPECT_EQ(wave.SampleCount64(), 0u);
}

// ---- Our files, read by them ----

struct OursRow {
    const char* name;
    WaveFormat format;
    Raw raw;
    const char* soxEncoding;
    const char* codec;  // ffprobe's name
    // 0 means that the test sets no mask and leaves whatever SetFormat arranged; the expected
    // layout then follows from that.
    std::uint32_t mask;
    const char* layout;  // ffprobe's channel layout; "unknown" without a mask
};

// SoX 14.4.2 warns about every extensible float header, FFmpeg's own included
// ("wave header missing extended part of fmt chunk") and then reads it right.
std::string SoxSays(const std::string& command, const WaveFormat& format) {
    std::string text = Shell(command);
    // Only this exact warning, at the very start of the text and for extensible float, is cut off
    // together with its newline, so "<warning>\n1" becomes "1". Any other warning stays and fails
    // the comparison. The min covers output that is the warning alone, whose newline Shell has
    // already trimmed.
    const std::string quirk = "sox WARN wav: wave header missing extended part of fmt chunk";
    if (format.formatTag == kTagExtensible && format.subFormat == kTagFloat && text.rfind(quirk, 0) == 0)
        text.erase(0, std::min(text.size(), quirk.size() + 1));
    return text;
}

// The LFE row uses a mask unlike the usual mono 0x4, so it passes only if the mask that was set
// really reaches the header.
const OursRow kOurs[] = {
    {"Pcm8", WaveFormat::Pcm(8, 1, 8000), Raw::U8, "Unsigned Integer PCM", "pcm_u8", 0, "unknown"},
    {"Pcm16", WaveFormat::Pcm(16, 2, 44100), Raw::S16, "Signed Integer PCM", "pcm_s16le", 0, "unknown"},
    {"Pcm16Extensible", WaveFormat::Pcm(16, 1, 44100, true), Raw::S16, "Signed Integer PCM", "pcm_s16le", 0x4, "mono"},
    {"Pcm24", WaveFormat::Pcm(24, 2, 48000), Raw::S24, "Signed Integer PCM", "pcm_s24le", 0x3, "stereo"},
    {"Pcm32", WaveFormat::Pcm(32, 1, 96000), Raw::S32, "Signed Integer PCM", "pcm_s32le", 0, "unknown"},
    {"Float32", WaveFormat::Float(32, 2, 48000), Raw::F32, "Floating Point PCM", "pcm_f32le", 0, "unknown"},
    {"Float64", WaveFormat::Float(64, 1, 44100), Raw::F64, "Floating Point PCM", "pcm_f64le", 0, "unknown"},
    {"Float32Extensible", WaveFormat::Float(32, 1, 48000, true), Raw::F32, "Floating Point PCM", "pcm_f32le", 0x8,
     "1 channels (LFE)"},
    {"SixChannels24", WaveFormat::Pcm(24, 6, 48000), Raw::S24, "Signed Integer PCM", "pcm_s24le", 0x60F, "5.1(side)"},
};

class OursElsewhere : public ::testing::TestWithParam<OursRow> {};

TEST_P(OursElsewhere, SoxAndFfprobeAcceptOurOutput) {
    const OursRow& row = GetParam();
    TempDir dir;
    const std::string wav = dir.file("ours.wav");
    WaveFile output;
    output.SetFormat(row.format);
    if (row.mask != 0) output.SetChannelMask(row.mask);
    ASSERT_TRUE(output.CreateOutput(wav));
    // An odd frame count, so that mono 8- and 24-bit data has odd length.
    const std::size_t frames = 4801;
    std::vector<float> values(frames * row.format.channels);
    // A ramp from -1.0 to 0.99 in steps of about 0.01, repeated every 200 values. It stays inside
    // the range, so no sample is limited.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
    ASSERT_TRUE(output.WriteValues(values.data(), values.size()));
    // The file has to be closed before other programs open it, so that they see the finished file.
    ASSERT_TRUE(output.Close()) << output.LastError();

    const std::string q = Quoted(wav);
    EXPECT_EQ(SoxSays("sox --i -c " + q, row.format), std::to_string(row.format.channels));
    EXPECT_EQ(SoxSays("sox --i -r " + q, row.format), std::to_string(row.format.sampleRate));
    EXPECT_EQ(SoxSays("sox --i -b " + q, row.format), std::to_string(row.format.bitsPerSample));
    // sox counts samples per channel here, hence frames and not values.size().
    EXPECT_EQ(SoxSays("sox --i -s " + q, row.format), std::to_string(frames));
    EXPECT_EQ(SoxSays("sox --i -e " + q, row.format), row.soxEncoding);
    // stat reports on stderr, so the inner redirection is what sends it and any warnings into
    // grep. An empty result means that reading all the samples caused no warning.
    EXPECT_EQ(SoxSays("sox " + q + " -n stat 2>&1 | grep -i warn", row.format), "");

    // The lines must stand in the order in which ffprobe prints them. Its warnings go into the
    // same text, so a single one breaks the equality.
    std::string expected = std::string("codec_name=") + row.codec +
                           "\nsample_rate=" + std::to_string(row.format.sampleRate) +
                           "\nchannels=" + std::to_string(row.format.channels);
    expected += std::string("\nchannel_layout=") + row.layout;
    EXPECT_EQ(
        Shell(
            "ffprobe -v warning -show_entries stream=codec_name,sample_rate,channels,channel_layout -of default=nw=1 " +
            q),
        expected);

    // ffmpeg finds the very samples we wrote.
    const std::string raw = dir.file("ours.raw");
    ASSERT_EQ(Shell("ffmpeg -v error -y -i " + q + " -f " + FfmpegRaw(row.raw) + " -c:a " + FfmpegCodec(row.raw) + " " +
                    Quoted(raw)),
              "");
    const Bytes file = ReadBytesFrom(wav);
    const Bytes decoded = ReadBytesFrom(raw);
    const std::size_t dataBytes = values.size() * WidthOf(row.raw);
    ASSERT_EQ(decoded.size(), dataBytes);
    // The header length is worked out from the end of the file, since it varies with the format.
    // Plain PCM of up to 16 bits is taken to have no pad byte: Pcm8 has 4801 data bytes, so its
    // header is the file size less 4801. This holds only while nothing else follows the data.
    const std::size_t header = file.size() - dataBytes -
                               (row.format.formatTag == kTagPcm && row.format.bitsPerSample <= 16 ? 0 : dataBytes % 2);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), file.begin() + static_cast<long>(header)));
}

INSTANTIATE_TEST_SUITE_P(Wav, OursElsewhere, ::testing::ValuesIn(kOurs),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo::testing
