// The six stream files from two mono files: the same samples as the separator
// in memory, the identity in the files, and failures that leave nothing behind.

#include "separation/separation_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>

#include "base/interrupts.h"
#include "signals.h"
#include "temp_dir.h"
#include "wav/wave_file.h"

namespace wexlo::separation {
namespace {

using testing::noise;
using testing::sine;
using wexlo::testing::TempDir;

// The ASSERT_ macros return only from this helper, which must be void for them to compile. The
// calling test runs on after a failed write, though it is already marked as failed.
void writeWave(const std::string& path, const WaveFormat& format, const std::vector<float>& values) {
    WaveFile file;
    file.SetFormat(format);
    ASSERT_TRUE(file.CreateOutput(path));
    ASSERT_TRUE(file.WriteValues(values.data(), values.size()));
    ASSERT_TRUE(file.Close());
}

// Uses EXPECT_ because a function that returns a value can't hold ASSERT_ macros. The buffer gets
// its size from the opened file, so the open has to come first.
std::vector<float> readWave(const std::string& path, WaveFormat* format = nullptr) {
    WaveFile file;
    EXPECT_TRUE(file.OpenInput(path)) << path;
    std::vector<float> values(file.SampleCount64());
    EXPECT_TRUE(file.ReadValues(values.data(), values.size()));
    if (format) *format = file.format();
    return values;
}

// Writes 4000 values per channel, so with channels = 2 the file holds 8000 values and is stereo
// despite the name. The "stereo right" case relies on that.
void makeMono(const std::string& path, std::uint32_t rate, std::uint16_t channels = 1) {
    writeWave(path, WaveFormat::Pcm(16, channels, rate), std::vector<float>(4000u * channels, 0.25f));
}

// Only builds paths inside dir; no file is created here. A test can therefore leave an input out,
// or redirect a path before the run.
SeparationFiles filesIn(const TempDir& dir) {
    SeparationFiles files;
    files.left = dir.file("in_L.wav");
    files.right = dir.file("in_R.wav");
    for (std::size_t s = 0; s < kStreamCount; ++s)
        files.outputs[s] = dir.file(std::string("$") + kStreamNames[s] + ".wav");
    return files;
}

TEST(SeparationFiles, WritesTheSeparatorsSamplesAsFloatForEveryInputFormat) {
    const std::uint32_t rate = 44100;
    const std::vector<WaveFormat> formats = {WaveFormat::Pcm(8, 1, rate), WaveFormat::Pcm(16, 1, rate),
                                             WaveFormat::Pcm(24, 1, rate), WaveFormat::Float(32, 1, rate)};
    for (const WaveFormat& format : formats) {
        SCOPED_TRACE(format.bitsPerSample);
        TempDir dir;
        const SeparationFiles files = filesIn(dir);
        // Inputs of different lengths, longer than one block of reading.
        auto left = sine(70000, 300.0, rate, 0.4f);
        const auto ambience = noise(70000, 9, 0.1f);
        for (std::size_t i = 0; i < left.size(); ++i) left[i] += ambience[i];
        writeWave(files.left, format, left);
        writeWave(files.right, format, sine(90001, 300.0, rate, 0.4f));

        int calls = 0;
        double last = 0;
        // Starting from last = 0, the callback checks that the progress never steps back. It may
        // repeat a value.
        const SeparationResult result = WriteSeparation(files, nullptr, [&](double done) {
            EXPECT_GE(done, last);
            last = done;
            ++calls;
        });
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_GE(calls, 2);
        EXPECT_EQ(last, 1.0);

        // What the run reads from the inputs, padded as the separator saw it.
        auto inLeft = readWave(files.left);
        const auto inRight = readWave(files.right);
        // Zero-pads the left input from 70000 to 90001 samples. This works because the right input
        // is the longer one; with the lengths swapped, resize would cut the left input short
        // instead.
        inLeft.resize(inRight.size(), 0.0f);
        // The expected streams come from the samples read back, not from the generated ones, since
        // the integer formats have already rounded those when the inputs were written.
        const Streams expected = testing::separate(inLeft, inRight, rate);

        Streams written;
        for (std::size_t s = 0; s < kStreamCount; ++s) {
            WaveFormat outFormat;
            written[s] = readWave(files.outputs[s], &outFormat);
            EXPECT_EQ(outFormat.Encoding(), kTagFloat);
            EXPECT_EQ(outFormat.bitsPerSample, 32);
            EXPECT_EQ(outFormat.channels, 1);
            EXPECT_EQ(outFormat.sampleRate, rate);
            // Exact equality, with no tolerance: 32-bit float output can hold the separator's
            // samples without rounding them again.
            EXPECT_EQ(written[s], expected[s]) << kStreamNames[s];
        }
        double worst = 0;
        for (std::size_t i = 0; i < inLeft.size(); ++i) {
            // The cast on the first term makes the whole sum run in double, so the check adds no
            // single-precision rounding of its own. The bound below is 8 * 2^-23, about 9.5e-7.
            worst = std::max(worst, std::fabs(double(written[kDirectLeft][i]) + written[kCentre][i] +
                                              written[kAmbienceLeft][i] - inLeft[i]));
            worst = std::max(worst, std::fabs(double(written[kDirectRight][i]) + written[kCentre][i] +
                                              written[kAmbienceRight][i] - inRight[i]));
        }
        EXPECT_LE(worst, 8 * std::numeric_limits<float>::epsilon());
    }
}

TEST(SeparationFiles, FailuresNameTheFileAndLeaveNoOutputs) {
    struct Case {
        const char* name;
        // Sets up the inputs (and may spoil the outputs) of files in dir.
        void (*prepare)(const TempDir& dir, SeparationFiles& files);
        const char* mentions;  // the file the message must name
    };
    const Case cases[] = {
        {"missing left", [](const TempDir&, SeparationFiles& f) { makeMono(f.right, 48000); }, "in_L.wav"},
        {"stereo right",
         [](const TempDir&, SeparationFiles& f) {
             makeMono(f.left, 48000);
             makeMono(f.right, 48000, 2);
         },
         "in_R.wav"},
        {"rates differ",
         [](const TempDir&, SeparationFiles& f) {
             makeMono(f.left, 48000);
             makeMono(f.right, 44100);
         },
         "in_R.wav"},
        {"an output folder that does not exist",
         [](const TempDir& dir, SeparationFiles& f) {
             makeMono(f.left, 48000);
             makeMono(f.right, 48000);
             // The folder "gone" is never created, so this output can't be opened although both
             // inputs are valid.
             f.outputs[kAmbienceLeft] = dir.file("gone/$AL.wav");
         },
         "gone"},
        {"an output over an input",
         [](const TempDir&, SeparationFiles& f) {
             makeMono(f.left, 48000);
             makeMono(f.right, 48000);
             f.outputs[kLowBand] = f.right;
         },
         "in_R.wav"},
        {"a directory as input",
         [](const TempDir& dir, SeparationFiles& f) {
             makeMono(f.right, 48000);
             f.left = dir.file("folder");
             std::filesystem::create_directory(f.left);
         },
         "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SeparationFiles files = filesIn(dir);
        c.prepare(dir, files);
        // The error_code overload doesn't throw for a file that is gone but returns the largest
        // uintmax_t. If a run deleted the right input, the comparison at the end would fail
        // cleanly instead of ending the test with an exception.
        const auto sizeOf = [](const std::string& path) {
            std::error_code error;
            return std::filesystem::file_size(path, error);
        };
        // Measured after prepare has written the input and before the run could touch it.
        const auto rightSize = sizeOf(files.right);
        const SeparationResult result = WriteSeparation(files);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
        for (const auto& output : files.outputs) {
            // In the "output over an input" case one output path is the right input, which must
            // still exist. That path is skipped here and covered by the size check below.
            if (output != files.left && output != files.right) {
                EXPECT_FALSE(std::filesystem::exists(output)) << output;
            }
        }
        EXPECT_EQ(sizeOf(files.right), rightSize);  // the input is as it was
    }
}

// A write that the system refuses (here the file-size limit, as a full disk
// would) gives the system's reason after the file's own text, and leaves no
// output behind. In a child, as the limit holds for the whole process.
TEST(SeparationFiles, AWriteTheSystemRefusesSaysWhy) {
    TempDir dir;
    const SeparationFiles files = filesIn(dir);
    // 800 kB a stream, written in blocks of 256 kB: the limit stops the first
    // stream's samples, after its header.
    writeWave(files.left, WaveFormat::Pcm(16, 1, 48000), noise(200000, 3));
    writeWave(files.right, WaveFormat::Pcm(16, 1, 48000), noise(200000, 4));
    // The inputs are written before the fork: at 200000 samples of 2 bytes, each takes 400 kB and
    // would itself exceed the child's limit of 300000 bytes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ignoreFileSizeSignal();  // as the programs do: a write fails instead
        const rlimit limit{300000, 300000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const SeparationResult result = WriteSeparation(files);
        // The centre stream is the one expected to fail, being the first written. The ending is
        // the system's text for EFBIG.
        const std::string expected = files.outputs[kCentre] + ": Couldn't write samples: File too large";
        bool left = false;
        for (const auto& output : files.outputs) left = left || std::filesystem::exists(output);
        if (result.error != expected) std::fprintf(stderr, "%s\n", result.error.c_str());
        ::_exit(result.ok ? 1 : result.error != expected ? 2 : left ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit. If the size limit killed the child
    // with SIGXFSZ, the test would stop here and give the signal's number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the separation succeeded, 2: its message (above) is not the one expected, 3: an output is left";
}

TEST(SeparationFiles, EmptyInputsGiveEmptyStreams) {
    TempDir dir;
    const SeparationFiles files = filesIn(dir);
    // An empty list gives a valid file without samples, which is different from a missing input:
    // the run must succeed, and its outputs must open as wave files.
    writeWave(files.left, WaveFormat::Pcm(16, 1, 48000), {});
    writeWave(files.right, WaveFormat::Pcm(16, 1, 48000), {});
    const SeparationResult result = WriteSeparation(files);
    ASSERT_TRUE(result.ok) << result.error;
    for (const auto& output : files.outputs) EXPECT_TRUE(readWave(output).empty()) << output;
}

TEST(SeparationFiles, CancelledRunLeavesNoOutputs) {
    TempDir dir;
    const SeparationFiles files = filesIn(dir);
    writeWave(files.left, WaveFormat::Pcm(16, 1, 48000), noise(200000, 1));
    writeWave(files.right, WaveFormat::Pcm(16, 1, 48000), noise(200000, 2));
    // The request is made from inside the progress callback, so the run is certainly under way
    // when it arrives and the test depends on no timing.
    CancelToken token;
    // Asked to stop after the first block.
    const SeparationResult result = WriteSeparation(files, &token, [&](double) { token.request(); });
    // A cancelled run counts as a failure, and the output check below covers all six paths,
    // whether or not a stream had been started.
    EXPECT_FALSE(result.ok);
    for (const auto& output : files.outputs) EXPECT_FALSE(std::filesystem::exists(output)) << output;
}

TEST(SeparationFiles, LogLineNamesTheStreamsAndTheInputs) {
    // Nothing exists at these paths and the outputs stay unset: the line is built from the input
    // paths alone, cut down to their file names.
    SeparationFiles files;
    files.left = "/some/where/in_L.wav";
    files.right = "/some/where/in_R.wav";
    EXPECT_EQ(SeparationLogLine(files), "CE, DL, DR, AL, AR, LO = Separation(in_L.wav, in_R.wav)");
}

}  // namespace
}  // namespace wexlo::separation
