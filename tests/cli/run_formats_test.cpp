// The whole run (wexlo-run with the real SoX) on SoX- and FFmpeg-made inputs of
// every sample format, and the inputs it refuses before its first channel.

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

using Result = testing::RunnerResult;

Result shell(const testing::TempDir& folder, const std::string& command) { return testing::shellIn(folder, command); }

// Drops the newline that the tools print, so that a number can be compared as plain text. Text
// without a newline comes back whole.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The order counts: the tables of expected samples, speaker masks and bit widths below are read
// with the same index.
const char* const kChannelNames[] = {"FL", "FR", "FC", "LFE", "SL", "SR"};

// Returns the samples of all channels interleaved, so a stereo file gives left, right, left,
// right. Any failure gives an empty vector, which the callers catch by checking the size before
// they use an index.
std::vector<float> samplesOf(const std::string& path) {
    WaveFile file;
    if (!file.OpenInput(path)) return {};
    std::vector<float> values(static_cast<std::size_t>(file.SampleCount64()));
    if (!file.ReadValues(values.data(), values.size())) return {};
    return values;
}

struct FormatCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* make;  // command that writes in.wav, stereo
    unsigned rate;
    const char* bits;   // what sox --i -b says of every channel file
    const char* codec;  // ffprobe's codec of every channel file
    // The distance between neighbouring sample values, 1/32767 for 16 bits. It is 0 for the
    // floating-point formats, where no rounding to whole steps takes place.
    double step;        // of the channel files' samples
};

// Added only to commands that begin with sox, since the FFmpeg commands describe their own tones.
// The two channels get different frequencies, so swapped channels cannot pass.
const char* const kSoxTones = " synth 0.5 sine 300 sine 500 vol 0.5";

// Integer and floating-point inputs keep their width in the channel files. The A-law and mu-law
// rows expect 16-bit PCM instead, with the step that belongs to it.
const FormatCase kFormats[] = {
    {"Extensible16BitFromFfmpeg",
     "ffmpeg -v error -f lavfi -i 'sine=frequency=300:sample_rate=96000:duration=0.5' -f lavfi -i "
     "'sine=frequency=500:sample_rate=96000:duration=0.5' -filter_complex amerge=inputs=2 -c:a pcm_s16le in.wav",
     96000, "16", "pcm_s16le", 1.0 / 32767},
    {"Int24FromSox", "sox -R -n -r 48000 -c 2 -e signed-integer -b 24 in.wav", 48000, "24", "pcm_s24le", 1.0 / 8388607},
    {"Int32FromFfmpeg",
     "ffmpeg -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*300*t)|0.4*sin(2*PI*500*t):s=44100:d=0.5' -c:a pcm_s32le "
     "in.wav",
     44100, "32", "pcm_s32le", 1.0 / 2147483647},
    {"FloatFromSox", "sox -R -n -r 48000 -c 2 -e floating-point -b 32 in.wav", 48000, "32", "pcm_f32le", 0.0},
    {"DoubleFromFfmpeg",
     "ffmpeg -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*300*t)|0.4*sin(2*PI*500*t):s=48000:d=0.5' -c:a pcm_f64le "
     "in.wav",
     48000, "64", "pcm_f64le", 0.0},
    {"ALawFromSox", "sox -R -n -r 8000 -c 2 -e a-law in.wav", 8000, "16", "pcm_s16le", 1.0 / 32767},
    {"MuLawFromFfmpeg",
     "ffmpeg -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*300*t)|0.4*sin(2*PI*500*t):s=8000:d=0.5' -c:a pcm_mulaw "
     "in.wav",
     8000, "16", "pcm_s16le", 1.0 / 32767},
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages.
// Without it the struct would be shown as raw bytes.
void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class RunFormats : public ::testing::TestWithParam<FormatCase> {};

// The default formulas in the operators' arithmetic, from the input's own values.
struct Expected {
    std::vector<double> fl, fr, fc, sl, sr;
};

// Works out every channel but the LFE in double precision. With l = 0.5 and r = 0.25 the sum is
// 0.375 and scaled is 0.2625, so FL is 0.25 - 0.13125 = 0.11875, FR is 0.125 - 0.13125 = -0.00625,
// and side is 0.125.
Expected expectedChannels(const std::vector<float>& stereo, unsigned rate) {
    Expected e;
    const std::size_t frames = stereo.size() / 2;
    // The surrounds are delayed by 0.08 ms, rounded up to whole samples: 48000 Hz gives 3.84 and
    // so 4, 96000 Hz gives 7.68 and so 8, 8000 Hz gives 0.64 and so 1.
    const auto shift = static_cast<std::size_t>(std::ceil(rate * 0.08 / 1000.0));
    std::vector<double> side(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = stereo[2 * i];
        const double r = stereo[2 * i + 1];
        // Each channel is halved before adding, so two samples at full scale add up to 1 and not
        // to 2.
        const double sum = l / 2 + r / 2;
        const double scaled = std::min(sum * 0.7, 1.0);
        e.fl.push_back(l / 2 - scaled / 2);
        e.fr.push_back(r / 2 - scaled / 2);
        e.fc.push_back(sum);
        side[i] = l / 2 - r / 2;
    }
    // The first shift samples are silence, then side follows late: at 48000 Hz, sample 4 holds
    // side[0]. The last shift values of side are dropped, which keeps the length equal to the
    // input's. SR is SL with its sign turned.
    for (std::size_t i = 0; i < frames; ++i) {
        e.sl.push_back(i < shift ? 0.0 : side[i - shift]);
        e.sr.push_back(i < shift ? 0.0 : -side[i - shift]);
    }
    return e;
}

TEST_P(RunFormats, EveryChannelFileHasTheInputsFormatAndSamples) {
    const FormatCase& row = GetParam();
    testing::TempDir dir;
    const std::string make = row.make;
    // The test on the first three letters decides who supplies the tones: only the SoX rows get
    // kSoxTones appended.
    const Result made = shell(dir, make.rfind("sox", 0) == 0 ? make + kSoxTones : make);
    ASSERT_EQ(made.status, 0) << made.err;

    const Result run = shell(dir, "'" WEXLO_RUN_PATH "' --no-config -q --stereo in.wav -o out.wav --sox sox");
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // The expected samples come from the input file as it was written, not from the ideal sine, so
    // the rounding done when the input was made does not count as an error.
    const std::vector<float> input = samplesOf(dir.file("in.wav"));
    ASSERT_FALSE(input.empty());
    const std::size_t frames = input.size() / 2;
    const Expected expected = expectedChannels(input, row.rate);
    // Same order as kChannelNames. The null pointer marks the LFE, whose samples are not predicted
    // here.
    const std::vector<double>* wanted[] = {&expected.fl, &expected.fr, &expected.fc,
                                           nullptr,      &expected.sl, &expected.sr};
    // Each stored intermediate result may lose a step; single precision its last bits.
    const double tolerance = 4 * row.step + 1e-6;

    for (std::size_t c = 0; c < 6; ++c) {
        const std::string name = std::string("out_") + kChannelNames[c] + ".wav";
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(dir.file(name)));
        const auto sox = [&](const char* option) {
            return firstLine(shell(dir, std::string("sox --i ") + option + " " + name).out);
        };
        EXPECT_EQ(sox("-c"), "1");
        EXPECT_EQ(sox("-r"), std::to_string(row.rate));
        EXPECT_EQ(sox("-b"), row.bits);
        EXPECT_EQ(sox("-s"), std::to_string(frames));
        // A second program reads the header, so the result does not depend on SoX's reading alone.
        // ffprobe prints the fields in its own order and not in the order asked for, which is why
        // sample_rate comes before channels below.
        const Result probe = shell(dir,
                                   "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,"
                                   "duration_ts -of default=nw=1 " +
                                       name);
        EXPECT_EQ(probe.out, std::string("codec_name=") + row.codec + "\nsample_rate=" + std::to_string(row.rate) +
                                 "\nchannels=1\nduration_ts=" + std::to_string(frames) + "\n");

        if (wanted[c] == nullptr) continue;  // the low-pass is SoX's: its length is checked above
        const std::vector<float> got = samplesOf(dir.file(name));
        // Must be fatal: the loop below reads got up to frames.
        ASSERT_EQ(got.size(), frames);
        std::size_t bad = 0;
        double worst = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double error = std::fabs(got[i] - (*wanted[c])[i]);
            worst = std::max(worst, error);
            // Counts the samples that are off instead of checking each one, so a bad channel gives
            // a single message with its worst error and not thousands.
            bad += error > tolerance;
        }
        EXPECT_EQ(bad, 0u) << "worst error " << worst << ", tolerance " << tolerance;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RunFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& row) { return row.param.name; });

// Channel files past 16 bits name their speaker; SoX's own header for the LFE is corrected.
TEST(RunSpeakers, ChannelFilesOfExtensibleFormatsNameTheirSpeaker) {
    testing::TempDir dir;
    ASSERT_EQ(shell(dir, std::string("sox -R -n -r 48000 -c 2 -b 24 in.wav") + kSoxTones).status, 0);
    ASSERT_EQ(shell(dir, "'" WEXLO_RUN_PATH "' --no-config -q --stereo in.wav -o out.wav --sox sox").status, 0);
    // The speaker bits of the extensible WAV header in the order of kChannelNames. The surrounds
    // are the side speakers, 0x200 and 0x400.
    const std::uint32_t masks[] = {0x1, 0x2, 0x4, 0x8, 0x200, 0x400};
    for (std::size_t c = 0; c < 6; ++c) {
        WaveFile file;
        ASSERT_TRUE(file.OpenInput(dir.file(std::string("out_") + kChannelNames[c] + ".wav")));
        EXPECT_EQ(file.channelMask(), masks[c]) << kChannelNames[c];
    }
}

// Two mono inputs of different widths: each operation writes its first input's format.
TEST(RunWidths, EachOperationTakesItsFirstInputsFormat) {
    testing::TempDir dir;
    // Only the width differs between the two files. Rate and length are equal, because inputs at
    // two rates are refused.
    ASSERT_EQ(shell(dir,
                    "sox -R -n -r 48000 -b 16 left.wav synth 0.2 sine 300 && "
                    "sox -R -n -r 48000 -b 24 right.wav synth 0.2 sine 500")
                  .status,
              0);
    const Result run =
        shell(dir, "'" WEXLO_RUN_PATH "' --no-config -q --fl left.wav --fr right.wav -o out.wav --sox sox");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // FL+FR starts FL, FC and both surrounds' chains; FR' and SR' end with an operation on FR first.
    const char* const bits[] = {"16", "24", "16", "16", "16", "24"};
    for (std::size_t c = 0; c < 6; ++c) {
        const std::string name = std::string("out_") + kChannelNames[c] + ".wav";
        EXPECT_EQ(firstLine(shell(dir, "sox --i -b " + name).out), bits[c]) << name;
        // 0.2 seconds at 48000 Hz.
        EXPECT_EQ(firstLine(shell(dir, "sox --i -s " + name).out), "9600") << name;
    }
}

// One input that cannot be used, with the exact text the run has to give for it. The set-up runs
// in the test's empty folder.
struct Refusal {
    const char* name;
    const char* setUp;      // shell commands that make the inputs
    const char* arguments;  // the inputs as wexlo-run options
    const char* line;       // the one line of the refusal
};

// The set-up "true" does nothing, so in.wav does not exist in that row. The last row uses two
// files that can each be read alone and fail only as a pair.
const Refusal kRefusals[] = {
    {"MissingStereoFile", "true", "--stereo in.wav",
     "Cannot read in.wav: Couldn't open file (No such file or directory)"},
    {"UnreadableStereoFile", "sox -n -r 8000 -c 2 -b 16 in.wav synth 0.1 sine 300 && chmod 000 in.wav",
     "--stereo in.wav", "Cannot read in.wav: Couldn't open file (Permission denied)"},
    {"FolderAsInput", "mkdir in.wav", "--stereo in.wav",
     "Cannot read in.wav: Couldn't open file (it is a folder, not a file)"},
    {"TextFile", "echo notes > in.wav", "--stereo in.wav", "Cannot read in.wav: Couldn't open file"},
    {"AdpcmFile", "ffmpeg -v error -f lavfi -i 'sine=sample_rate=8000:duration=0.1' -ac 2 -c:a adpcm_ima_wav in.wav",
     "--stereo in.wav", "Cannot read in.wav: Unsupported WAV encoding: IMA ADPCM (format 0x0011)"},
    {"MissingRightFile", "sox -n -r 48000 -b 16 left.wav synth 0.1 sine 300", "--fl left.wav --fr right.wav",
     "Cannot read right.wav: Couldn't open file (No such file or directory)"},
    {"MonoFilesAtTwoRates",
     "sox -n -r 44100 -b 16 left.wav synth 0.1 sine 300 && sox -n -r 48000 -b 24 right.wav synth 0.1 sine 300",
     "--fl left.wav --fr right.wav",
     "Cannot mix left.wav (44100 Hz) with right.wav (48000 Hz): both inputs need the same sample rate"},
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

class RunRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunRefusals, StopBeforeTheFirstChannelWithOneLine) {
    const Refusal& row = GetParam();
    // Permission bits do not stop root from opening the file, so the refusal that this row expects
    // could not happen.
    if (std::string(row.name) == "UnreadableStereoFile" && ::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    testing::TempDir dir;
    ASSERT_EQ(shell(dir, row.setUp).status, 0);
    const Result run =
        shell(dir, std::string("'" WEXLO_RUN_PATH "' --no-config -q ") + row.arguments + " -o out.wav --sox sox");
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, so any further line, such as the start of a channel, would
    // fail. The same line has to appear on standard error with "Error: " in front.
    EXPECT_EQ(run.out, std::string("Starting\n \n") + row.line + "\n");
    EXPECT_EQ(run.err, std::string("Error: ") + row.line + "\n");
    for (const char* channel : kChannelNames) {
        EXPECT_FALSE(fs::exists(dir.file(std::string("out_") + channel + ".wav"))) << channel;
    }
    // The name of the split left channel of in.wav. Its absence shows that the run stopped before
    // it divided the input.
    EXPECT_FALSE(fs::exists(dir.file("in_L.wav")));
    // Gives back the permissions that the set-up of the unreadable file took away, so that nothing
    // in the folder stays locked when the test ends.
    shell(dir, "chmod -R u+rwx .");
}

// The row's name becomes the end of the test's name, so a single refusal can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Inputs, RunRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& row) { return row.param.name; });

}  // namespace
}  // namespace wexlo
