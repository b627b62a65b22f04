// Runs that would lose the user's files or call a wrong result a success:
// inputs the run cannot take as they are, values that cannot go into a
// command line, a run stopped or killed over an earlier run's files, and a
// file-size limit. Each case builds the folder that showed the fault and
// checks what is on disk as well as what the run said.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "app/conversion_run.h"
#include "base/private_folder.h"
#include "riff_builder.h"
#include "run_fixture.h"
#include "text_files.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

using testing::Bytes;
using testing::contentsOf;
using testing::writePcm;
namespace fs = std::filesystem;

Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        testing::Append32(out, bits);
    }
    return out;
}

Bytes doubles(std::initializer_list<double> values) {
    Bytes out;
    for (double value : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        testing::Append32(out, static_cast<std::uint32_t>(bits));
        testing::Append32(out, static_cast<std::uint32_t>(bits >> 32));
    }
    return out;
}

class RunTrust : public testing::RunFixture {
public:
    using testing::RunFixture::dir;
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};

    void SetUp() override {
        setDefaultFormulas(state);
        state.formulaLFE = "";  // no SoX unless a case asks for it
        fs::create_directory(dir.file("out"));
        fields.outputPath = dir.file("out/movie.wav");
    }

    void reset() {
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        fs::create_directory(dir.file("out"));
        const std::string output = fields.outputPath;
        fields = {};
        fields.outputPath = output;
        log.lines.clear();
        messages.errors.clear();
    }
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Inputs that would be read wrongly, or give nothing, are refused before the
// first channel, naming the file: no channel file is made.
TEST_F(RunTrust, InputsThatCannotGiveTheRightChannelsAreRefusedUpFront) {
    struct Case {
        const char* name;
        const char* role;  // "stereo", "FL" or "FR": where the odd file is given
        Bytes bytes;
        const char* line;  // after the path
    };
    const Bytes sixFrames = testing::Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const Case cases[] = {
        {"a stereo file as FL", "FL", testing::SimpleWave({.channels = 2}, sixFrames),
         " as the FL input: it has 2 channels; give a mono file there, or a stereo file as the stereo input"},
        {"a stereo file as FR", "FR", testing::SimpleWave({.channels = 2}, sixFrames),
         " as the FR input: it has 2 channels; give a mono file there, or a stereo file as the stereo input"},
        {"three channels as the stereo input", "stereo", testing::SimpleWave({.channels = 3}, sixFrames),
         " as the stereo input: it has 3 channels; the stereo input takes a file of two channels (or one)"},
        {"a stereo input without samples", "stereo", testing::SimpleWave({.channels = 2}, {}),
         ": the file holds no samples"},
        {"a mono input without samples", "FR", testing::SimpleWave({.channels = 1}, {}), ": the file holds no samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const std::string odd = dir.file("odd.wav");
        testing::WriteBytesTo(odd, c.bytes);
        if (std::string(c.role) == "stereo") {
            fields.stereoInput = odd;
        } else {
            const std::string other = dir.file("other.wav");
            writePcm(other, 1, 44100, 16, {1, 2, 3, 4, 5, 6});
            fields.inputFL = std::string(c.role) == "FL" ? odd : other;
            fields.inputFR = std::string(c.role) == "FR" ? odd : other;
        }
        const RunReport report = runConversion(real);
        EXPECT_TRUE(report.refused);
        const std::string verb = std::string(c.line).rfind(" as the", 0) == 0 ? "Cannot use " : "Cannot read ";
        const std::string line = verb + odd + c.line;
        EXPECT_TRUE(logged(line)) << log.lines.back();
        EXPECT_EQ(messages.errors, std::vector<std::string>{line});
        EXPECT_FALSE(loggedStart("Polish Notation"));
        EXPECT_TRUE(names(dir.file("out")).empty());
    }
}

// What the run takes as it is but must not pass over in silence: a file that
// ends before its header says, and float samples that are not numbers.
TEST_F(RunTrust, InputsTakenAsTheyAreAreNotedInTheLog) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string note;  // after the path; empty: no note at all
    };
    const testing::Format mono16{.channels = 1};
    const testing::Format float32{.tag = 3, .channels = 1, .bits = 32};
    const testing::Format float64{.tag = 3, .channels = 1, .bits = 64};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"a header that promises 100 frames over 60",
         testing::Riff(testing::Join({testing::Chunk("fmt ", testing::FormatBody(mono16)),
                                      testing::Chunk("data", Bytes(120, 1), {.length = 200})})),
         " ends after 60 of 100 frames"},
        {"a length not known when the recorder wrote the header",
         testing::Riff(testing::Join({testing::Chunk("fmt ", testing::FormatBody(mono16)),
                                      testing::Chunk("data", Bytes(120, 1), {.length = 0xFFFFFFFFu})})),
         ""},
        {"NaN and both infinities in 32-bit floats",
         testing::SimpleWave(float32, floats({0.5f, nan, inf, -inf, 0.25f})),
         " holds 3 samples that are not a finite number (NaN or infinity), treated as silence"},
        {"one NaN in 64-bit floats",
         testing::SimpleWave(float64, doubles({0.5, std::numeric_limits<double>::quiet_NaN(), 0.25})),
         " holds 1 sample that is not a finite number (NaN or infinity), treated as silence"},
        {"finite floats", testing::SimpleWave(float32, floats({0.5f, -1.0f, 0.25f})), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        fields.inputFL = dir.file("odd.wav");
        testing::WriteBytesTo(fields.inputFL, c.bytes);
        fields.inputFR = fields.inputFL;
        const RunReport report = runConversion(real);
        EXPECT_TRUE(report.succeeded()) << log.lines.back();
        const auto notes = std::count_if(log.lines.begin(), log.lines.end(),
                                         [&](const std::string& l) { return l.rfind(fields.inputFL + " ", 0) == 0; });
        if (c.note.empty()) {
            EXPECT_EQ(notes, 0);
        } else {
            EXPECT_EQ(notes, 1) << "one file for both sides is noted once";
            EXPECT_TRUE(logged(fields.inputFL + c.note));
        }
    }
}

// A value that cannot be quoted is found before the first channel, in the
// words the command would have used, and nothing is made.
TEST_F(RunTrust, ADoubleQuoteThatWouldReachACommandIsRefusedBeforeTheFirstChannel) {
    struct Case {
        const char* name;
        const char* leftName;
        const char* sox;
        const char* lfe;
        const char* fc;
        std::string refused;  // the value named
    };
    // SoX's path must name a program that exists, or the run refuses it for that first.
    const std::string quotedSox = dir.file("so\"x");
    const Case cases[] = {
        {"an input SoX would read", "le\"ft.wav", "sox", "FC'~120", "FL+FR", dir.file("le\"ft.wav")},
        {"SoX's own path", "left.wav", quotedSox.c_str(), "FC'~120", "FL+FR", quotedSox},
        {"a lone operand's copy", "le\"ft.wav", "sox", "", "FL", dir.file("le\"ft.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        fields.inputFL = dir.file(c.leftName);
        fields.inputFR = dir.file("right.wav");
        writePcm(fields.inputFL, 1, 44100, 16, {1000, 2000, 3000});
        writePcm(fields.inputFR, 1, 44100, 16, {-1000, -2000, -3000});
        testing::writeText(quotedSox, "#!/bin/sh\n");
        ::chmod(quotedSox.c_str(), 0755);
        state.soxPath = c.sox;
        state.formulaLFE = c.lfe;
        state.formulaFC = c.fc;
        const RunReport report = runConversion(real);
        EXPECT_TRUE(report.refused);
        const std::string line = "Refused to run the command: the value " + c.refused + " contains a double quote";
        EXPECT_EQ(log.lines.back(), line);
        EXPECT_EQ(messages.errors, std::vector<std::string>{line});
        EXPECT_FALSE(loggedStart("Polish Notation"));
        EXPECT_TRUE(names(dir.file("out")).empty());
    }
    setDefaultFormulas(state);
}

// A second run over the first one's files, stopped while channels were being
// made ahead of their turn: every channel it did not finish keeps the first
// run's file.
TEST_F(RunTrust, AStoppedRunLeavesTheFilesOfChannelsItDidNotFinish) {
    fields.inputFL = dir.file("l.wav");
    fields.inputFR = dir.file("r.wav");
    writePcm(fields.inputFL, 1, 44100, 16, std::vector<int>(5000, 1000));
    writePcm(fields.inputFR, 1, 44100, 16, std::vector<int>(5000, -3000));
    ASSERT_TRUE(runConversion(real).succeeded());
    std::vector<std::string> first;
    for (const ChannelInfo& channel : kChannels) {
        first.push_back(fs::exists(fields.*channel.outputName) ? contentsOf(fields.*channel.outputName) : "none");
    }

    writePcm(fields.inputFL, 1, 44100, 16, std::vector<int>(5000, 7000));
    CancelToken cancel;
    RunContext* running = nullptr;
    // At FR's turn, once SL has been made ahead (in the private folder, or,
    // were it not held there, at its own name), the run is stopped.
    struct StopAtFR : RunLog {
        testing::RecordingLog& inner;
        CancelToken& token;
        RunContext*& run;
        std::string slName;
        std::string slBefore;
        StopAtFR(testing::RecordingLog& i, CancelToken& t, RunContext*& r) : inner(i), token(t), run(r) {}
        void appendLine(const std::string& text) override {
            inner.appendLine(text);
            if (text.rfind("Polish Notation [FR]", 0) != 0) return;
            const std::string held = run->privateFolder->path() + "ahead/" + fs::path(slName).filename().string();
            for (int wait = 0; wait < 1000; ++wait) {
                if (fs::exists(held) || contentsOf(slName) != slBefore) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            token.request(SIGINT);
        }
        void setProgressRange() override {}
        void setProgress(int) override {}
    } stopping(log, cancel, running);
    stopping.slName = fields.outSL;
    stopping.slBefore = first[4];
    RunContext stoppable{state, fields, stopping, messages, interpreter};
    stoppable.cancel = &cancel;
    running = &stoppable;
    const RunReport report = runConversion(stoppable);
    EXPECT_TRUE(report.cancelled);
    EXPECT_NE(contentsOf(fields.outFL), first[0]) << "FL was finished";
    for (std::size_t c = 1; c < kChannels.size(); ++c) {
        const std::string& path = fields.*kChannels[c].outputName;
        EXPECT_EQ(fs::exists(path) ? contentsOf(path) : "none", first[c]) << kChannels[c].name;
    }
    EXPECT_EQ(names(dir.file("out")), (std::vector<std::string>{"movie_FC.wav", "movie_FL.wav", "movie_FR.wav",
                                                                "movie_SL.wav", "movie_SR.wav"}));
}

// A run that was killed leaves its private folder (split files, staged
// channels) behind; the next run in that folder knows it by its free lock and
// removes it with one line. A folder whose run still goes, and a folder that
// is no private folder, stay.
TEST_F(RunTrust, TheNextRunRemovesWhatAKilledRunLeft) {
    const std::string out = dir.file("out") + "/";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrivateFolder dying;
        if (!dying.create(out)) ::_exit(3);
        testing::writeText(dying.file("song_L.wav"), "half a split");
        testing::writeText(dying.file("~movie_FC.wav"), "half a channel");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = names(dir.file("out"));
    ASSERT_EQ(left.size(), 1u);
    const std::string dead = out + left[0] + "/";

    PrivateFolder living;
    ASSERT_TRUE(living.create(out));
    testing::writeText(living.file("$temp_1.wav"), "another run's, still going");
    fs::create_directory(out + ".wexlo-take");
    testing::writeText(out + ".wexlo-take/take.wav", "a batch's workspace");

    fields.inputFL = dir.file("l.wav");
    fields.inputFR = dir.file("r.wav");
    writePcm(fields.inputFL, 1, 44100, 16, {1000, 2000, 3000});
    writePcm(fields.inputFR, 1, 44100, 16, {-1000, -2000, -3000});
    EXPECT_TRUE(runConversion(real).succeeded());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.rfind("Removed the files of a run", 0) == 0; }),
              1);
    EXPECT_TRUE(logged("Removed the files of a run that ended without cleaning up: " + dead + " (2 files)"));
    EXPECT_EQ(contentsOf(living.file("$temp_1.wav")), "another run's, still going");
    EXPECT_EQ(contentsOf(out + ".wexlo-take/take.wav"), "a batch's workspace");
}

// A file-size limit reached is a failed write like a full disk: reported,
// cleaned up, and the process lives to say so (SIGXFSZ would end it at once).
TEST_F(RunTrust, AFileSizeLimitIsAFailedWriteThatIsCleanedUp) {
    fields.stereoInput = dir.file("song.wav");
    writePcm(fields.stereoInput, 2, 44100, 16, std::vector<int>(40000, 1000));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const RunReport report = runConversion(real);
        ::_exit(report.succeeded() ? 0 : (report.failedChannels.empty() ? 2 : 1));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(names(dir.file("out")).empty()) << "no private folder, lock or half-written file is left";
}

}  // namespace
}  // namespace wexlo
