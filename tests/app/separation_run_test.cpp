// Runs whose formulas read the separation streams: the separation is made
// once, before the first channel, counted as one operation, and its failure
// fails only the channels that read it.

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "app/conversion_run.h"
#include "project/channels.h"
#include "ops/split_stereo.h"
#include "project/formula_sets.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

const std::string kSeparator(53, '_');
constexpr std::uint32_t kRate = 44100;

// A centre tone, a tone on the left only and independent noise on each side:
// every stream has something in it.
std::array<std::vector<float>, 2> mixture(std::size_t count) {
    std::mt19937 generator(7);
    std::normal_distribution<float> noise(0.0f, 0.03f);
    std::array<std::vector<float>, 2> sides;
    for (auto& side : sides) side.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto centre = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 440.0 * t));
        const auto left = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1250.0 * t));
        sides[0][i] = centre + left + noise(generator);
        sides[1][i] = centre + noise(generator);
    }
    return sides;
}

void writeWave(const std::string& path, const WaveFormat& format, const std::vector<float>& values) {
    WaveFile file;
    file.SetFormat(format);
    ASSERT_TRUE(file.CreateOutput(path)) << path;
    ASSERT_TRUE(file.WriteValues(values.data(), values.size()));
    ASSERT_TRUE(file.Close());
}

struct Wave {
    WaveFormat format;
    std::vector<float> values;
};

Wave readWave(const std::string& path) {
    WaveFile file;
    Wave wave;
    EXPECT_TRUE(file.OpenInput(path)) << path;
    wave.format = file.format();
    wave.values.resize(file.SampleCount64());
    EXPECT_TRUE(file.ReadValues(wave.values.data(), wave.values.size())) << path;
    return wave;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t countStarting(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

class SeparationRun : public testing::RunFixture {
protected:
    // The copies of lone operands must really happen.
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};

    void SetUp() override { fs::create_directory(dir.file("out")); }

    void setFormulas(const std::array<const char*, 6>& formulas) {
        for (std::size_t i = 0; i < kChannels.size(); ++i) state.*kChannels[i].formula = formulas[i];
    }

    // A mono pair of the mixture, in `format` (a mono format: its channel count is set here).
    void monoPair(WaveFormat format, std::size_t count = 12000) {
        const auto sides = mixture(count);
        fields.inputFL = dir.file("left.wav");
        fields.inputFR = dir.file("right.wav");
        writeWave(fields.inputFL, format, sides[0]);
        writeWave(fields.inputFR, format, sides[1]);
        fields.outputPath = dir.file("out/movie.wav");
    }

    void stereoSong(std::size_t count = 12000) {
        const auto sides = mixture(count);
        std::vector<float> interleaved;
        for (std::size_t i = 0; i < count; ++i) interleaved.insert(interleaved.end(), {sides[0][i], sides[1][i]});
        fields.stereoInput = dir.file("song.wav");
        writeWave(fields.stereoInput, WaveFormat::Pcm(16, 2, kRate), interleaved);
        fields.outputPath = dir.file("out/movie.wav");
    }

    std::vector<std::string> channelFiles() const {
        std::vector<std::string> files;
        for (const ChannelInfo& channel : kChannels) files.push_back(fields.*channel.outputName);
        return files;
    }
};

TEST_F(SeparationRun, TheSeparationSetMakesSixFilesAndSeparatesOnce) {
    stereoSong();
    applyFormulaSet(*findFormulaSet("separation"), state);
    const RunReport report = runConversion(real);
    ASSERT_TRUE(report.succeeded()) << (log.lines.empty() ? "" : log.lines.back());

    // Once, in a block of its own after the names, before the first channel.
    ASSERT_EQ(countStarting(log.lines, "CE, DL, DR, AL, AR, LO = Separation("), 1u);
    const auto at =
        std::find(log.lines.begin(), log.lines.end(), "CE, DL, DR, AL, AR, LO = Separation(song_L.wav, song_R.wav)");
    ASSERT_NE(at, log.lines.end());
    ASSERT_GE(at - log.lines.begin(), 3);
    EXPECT_EQ(*(at - 2), kSeparator);
    EXPECT_EQ(*(at - 3), fields.outAc3_2);
    EXPECT_EQ(countStarting({at, log.lines.end()}, "Polish Notation"), 3u) << "FC, SL and SR; the others are copies";
    // Operations 1 (the separation), CE*1.41, AL^15, AR^15: a quarter each.
    EXPECT_EQ(log.positions, (std::vector<int>{25, 50, 75, 100, 100}));

    // Six valid mono files as long as the input; nothing else is left.
    for (const std::string& file : channelFiles()) {
        WaveFile wave;
        ASSERT_TRUE(wave.OpenInput(file)) << file;
        EXPECT_EQ(wave.channels(), 1) << file;
        EXPECT_EQ(wave.SampleRate(), kRate) << file;
        EXPECT_GE(wave.SampleCount64(), 12000u) << file;
    }
    EXPECT_EQ(namesIn(dir.file("out")), (std::vector<std::string>{"movie_FC.wav", "movie_FL.wav", "movie_FR.wav",
                                                                  "movie_LFE.wav", "movie_SL.wav", "movie_SR.wav"}));
    // The fronts are the direct parts: the left one carries the left tone, the right one hardly anything of it.
    const Wave fl = readWave(fields.outFL);
    const Wave fr = readWave(fields.outFR);
    double left = 0.0;
    double right = 0.0;
    for (std::size_t i = 0; i < 12000; ++i) {
        left += static_cast<double>(fl.values[i]) * fl.values[i];
        right += static_cast<double>(fr.values[i]) * fr.values[i];
    }
    EXPECT_GT(left, 10.0 * right);
}

// The halves of the stereo file as two mono files (--fl, --fr) give the
// same channels as the stereo file.
TEST_F(SeparationRun, AMonoPairIsSeparatedAsTheStereoFileIs) {
    stereoSong();
    applyFormulaSet(*findFormulaSet("separation"), state);
    ASSERT_TRUE(runConversion(real).succeeded());
    std::vector<std::string> fromStereo;
    for (const std::string& file : channelFiles()) fromStereo.push_back(bytesOf(file));

    const std::string stereo = fields.stereoInput;
    fields = WindowFields{};
    fields.inputFL = dir.file("left.wav");
    fields.inputFR = dir.file("right.wav");
    fields.outputPath = dir.file("out/pair.wav");
    ASSERT_TRUE(SplitStereo(real, stereo, fields.inputFL, fields.inputFR));
    log.lines.clear();
    ASSERT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(countStarting(log.lines, "CE, DL, DR, AL, AR, LO = Separation(left.wav, right.wav)"), 1u);
    const std::vector<std::string> files = channelFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(bytesOf(files[i]) == fromStereo[i]) << files[i] << " differs from the stereo run's";
    }
    // The user's own inputs stay.
    EXPECT_TRUE(fs::exists(fields.inputFL));
    EXPECT_TRUE(fs::exists(fields.inputFR));
}

// One operation of two: the separation owns the bar's first half, and a
// file of several blocks moves it on the way there.
TEST_F(SeparationRun, TheSeparationMovesTheBarWithinItsOwnShare) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 200000);
    setFormulas({"", "", "CE*1.41", "", "", ""});
    ASSERT_TRUE(runConversion(real).succeeded());
    const std::vector<int>& positions = log.positions;
    ASSERT_GE(positions.size(), 5u);
    EXPECT_EQ(std::vector<int>(positions.end() - 3, positions.end()), (std::vector<int>{50, 100, 100}));
    const std::vector<int> onTheWay(positions.begin(), positions.end() - 3);
    EXPECT_TRUE(std::is_sorted(onTheWay.begin(), onTheWay.end()));
    EXPECT_EQ(std::adjacent_find(onTheWay.begin(), onTheWay.end()), onTheWay.end()) << "each position once";
    EXPECT_GT(onTheWay.front(), 0);
    EXPECT_LT(onTheWay.back(), 50);
}

TEST_F(SeparationRun, InMemoryAndFileByFileGiveTheSameBytesAndLog) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 30000);
    // Streams with the inputs, with each other, through each kind of operator.
    setFormulas({"DL+FL", "(DR-AR)*2", "CE*1.41", "LO*0.9", "AL^15", "AR@20"});
    ASSERT_TRUE(runConversion(real).succeeded());
    const std::vector<std::string> memoryLog = log.lines;
    const std::vector<int> memoryPositions = log.positions;
    std::vector<std::string> inMemory;
    for (const std::string& file : channelFiles()) inMemory.push_back(bytesOf(file));

    log.lines.clear();
    log.positions.clear();
    real.fileByFile = true;
    ASSERT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(log.lines, memoryLog);
    EXPECT_EQ(log.positions, memoryPositions);
    const std::vector<std::string> files = channelFiles();
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(bytesOf(files[i]) == inMemory[i]) << files[i];
}

struct IdentityCase {
    const char* name;
    WaveFormat format;
    float outputStep;  // the rounding of one sample of the format
};

class SeparationIdentity : public SeparationRun, public ::testing::WithParamInterface<IdentityCase> {};

// FL = DL + CE + AL in the files the run writes: "+" takes half of each side,
// so the parts come back to FL as ((DL+CE)*2+AL)*2, and FR-AR is DR+CE.
TEST_P(SeparationIdentity, ThePartsAddUpToTheInputs) {
    monoPair(GetParam().format);
    setFormulas({"((DL+CE)*2+AL)*2", "FR-AR", "DR+CE", "", "", ""});
    ASSERT_TRUE(runConversion(real).succeeded());
    const Wave input = readWave(fields.inputFL);
    const Wave fl = readWave(fields.outFL);
    const Wave fr = readWave(fields.outFR);
    const Wave fc = readWave(fields.outFC);
    // A formula's file takes the format of its first operand: the streams are float.
    EXPECT_EQ(fl.format.Encoding(), kTagFloat);
    EXPECT_EQ(fr.format, GetParam().format);
    ASSERT_GE(fl.values.size(), input.values.size());
    ASSERT_EQ(fr.values.size(), fc.values.size());
    double worstLeft = 0.0;
    double worstRight = 0.0;
    for (std::size_t i = 0; i < input.values.size(); ++i) {
        worstLeft = std::max(worstLeft, std::fabs(static_cast<double>(fl.values[i]) - input.values[i]));
        worstRight = std::max(worstRight, std::fabs(static_cast<double>(fr.values[i]) - fc.values[i]));
    }
    EXPECT_LT(worstLeft, 1e-5);
    EXPECT_LE(worstRight, GetParam().outputStep + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Formats, SeparationIdentity,
                         ::testing::Values(IdentityCase{"Pcm16", WaveFormat::Pcm(16, 1, kRate), 1.0f / 32768.0f},
                                           IdentityCase{"Float32", WaveFormat::Float(32, 1, kRate), 0.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SeparationRun, ALowercaseStreamIsAnUnknownNameAndSeparatesNothing) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 2000);
    setFormulas({"FL*0.5", "", "ce*1.41", "", "", ""});
    const RunReport report = runConversion(real);
    EXPECT_EQ(report.failedChannels, std::vector<std::string>{"FC"});
    EXPECT_TRUE(logged("Operand \"ce\" names no file"));
    EXPECT_EQ(countStarting(log.lines, "CE, DL"), 0u);
    EXPECT_TRUE(fs::exists(fields.outFL));
    EXPECT_FALSE(fs::exists(fields.outFC));
}

// Without a stream in any formula there is no separation: no line, and the
// bar's operations are the formulas' own.
TEST_F(SeparationRun, FormulasWithoutAStreamSeparateNothing) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 2000);
    setFormulas({"FL*0.5", "FR*0.5", "FL+FR", "", "", ""});
    ASSERT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(countStarting(log.lines, "CE, DL"), 0u);
    EXPECT_EQ(log.positions, (std::vector<int>{33, 66, 100, 100}));
}

// With only FL given the separation cannot run: the channels that read a
// stream fail (a lone operand too), the others are made.
TEST_F(SeparationRun, AFailedSeparationFailsOnlyTheChannelsThatReadIt) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 2000);
    fields.inputFR.clear();
    setFormulas({"FL*0.5", "", "CE*1.41", "LO", "FL^15", "AL^15"});
    const RunReport report = runConversion(real);
    EXPECT_EQ(report.failedChannels, (std::vector<std::string>{"separation", "FC", "LFE", "SR"}));
    EXPECT_TRUE(logged("Separation failed: it needs both inputs, FL and FR"));
    EXPECT_TRUE(logged("CE cannot be used: the separation failed in this run"));
    EXPECT_TRUE(logged("LO cannot be used: the separation failed in this run"));
    EXPECT_TRUE(logged("AL cannot be used: the separation failed in this run"));
    EXPECT_EQ(namesIn(dir.file("out")), (std::vector<std::string>{"movie_FL.wav", "movie_SL.wav"}));
}

// A disk that is full for the six float streams but not for a channel file:
// the separation says why, and only its readers fail. In a child, as the
// limit holds for the whole process.
TEST_F(SeparationRun, AFullDiskDuringTheSeparationFailsOnlyItsReaders) {
    monoPair(WaveFormat::Pcm(16, 1, kRate), 20000);  // 40 kB a 16-bit file, 80 kB a stream
    setFormulas({"FL*0.5", "", "CE*1.41", "", "", ""});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const RunReport report = runConversion(real);
        bool namesCause = false;
        for (const std::string& line : log.lines) {
            namesCause =
                namesCause || (line.rfind("Separation failed: ", 0) == 0 && line.find("$temp_") != std::string::npos);
        }
        const bool expected = report.failedChannels == std::vector<std::string>{"separation", "FC"};
        ::_exit(!expected ? 1 : !namesCause ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: other channels failed, 2: the log does not name the stream file";
    EXPECT_EQ(namesIn(dir.file("out")), std::vector<std::string>{"movie_FL.wav"});
}

// Asks the run to stop once the separation has begun.
class CancellingLog : public testing::RecordingLog {
public:
    explicit CancellingLog(CancelToken& cancel) : cancel_(cancel) {}
    void appendLine(const std::string& text) override {
        RecordingLog::appendLine(text);
        if (text.find("= Separation(") != std::string::npos) cancel_.request();
    }

private:
    CancelToken& cancel_;
};

TEST_F(SeparationRun, CancelDuringTheSeparationLeavesNothing) {
    stereoSong();
    applyFormulaSet(*findFormulaSet("separation"), state);
    CancelToken cancel;
    CancellingLog cancelling(cancel);
    RunContext stopping{state, fields, cancelling, messages, interpreter, &cancel};
    const RunReport report = runConversion(stopping);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(cancelling.lines.back(), "Stopped: the files of this run that were not finished have been removed");
    EXPECT_TRUE(namesIn(dir.file("out")).empty());
    EXPECT_TRUE(fs::exists(fields.stereoInput));
}

}  // namespace
}  // namespace wexlo
