// Runs that must leave the user's files alone and never report a fake success.
// Each case sets up the folder that showed a fault and checks what is on disk
// afterwards as well as what the run said.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/conversion_run.h"
#include "base/private_folder.h"
#include "run_fixture.h"
#include "text_files.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

using testing::contentsOf;
using testing::readPcm;
using testing::writePcm;
namespace fs = std::filesystem;

// The members are public because the set-up lambdas below reach them through a RunSafety&, and a
// test's own class may not use protected members through a reference to its base.
class RunSafety : public testing::RunFixture {
public:
    using testing::RunFixture::dir;
    CommandInterpreter interpreter;
    // Built once with the fixture, yet tests change state and fields afterwards; this works
    // because the context refers to those objects, which is also why derived names such as outFC
    // can be read from fields after a run.
    RunContext real{state, fields, log, messages, interpreter};

    void SetUp() override {
        setDefaultFormulas(state);
        state.formulaLFE = "";  // no SoX in these runs
    }

    // Three samples a side, the right one the negative of the left; a finished channel is
    // recognised below by its three samples.
    void mono(const std::string& left, const std::string& right) {
        fields.inputFL = dir.file(left);
        fields.inputFR = dir.file(right);
        writePcm(fields.inputFL, 1, 44100, 16, {1000, 2000, 3000});
        writePcm(fields.inputFR, 1, 44100, 16, {-1000, -2000, -3000});
    }
    // The four values are interleaved, left then right, so they make two frames and each channel
    // made from them has two samples.
    void stereo(const std::string& name) {
        fields.stereoInput = dir.file(name);
        writePcm(fields.stereoInput, 2, 44100, 16, {1000, -1000, 2000, -2000});
    }
    // A channel with an empty formula is not listed as failed, so a test can clear all six and set
    // just those it is about.
    void clearFormulas() {
        state.formulaFL = state.formulaFR = state.formulaFC = state.formulaLFE = state.formulaSL = state.formulaSR = "";
    }
    // Every name in the test folder (not below it), sorted.
    std::vector<std::string> folderNames() const {
        // The order of a directory_iterator is unspecified; sorting makes two listings comparable.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// An output that is one of the inputs: refused before anything is written.
TEST_F(RunSafety, AnOutputThatIsAnInputIsRefusedAndTheInputsStayIntact) {
    // output and input are the names the refusal line must give. They differ in the link case,
    // where song_SR.wav is the output and b.wav the input it leads to.
    struct Case {
        const char* name;
        std::function<void(RunSafety&)> setUp;
        const char* output;
        const char* input;
    };
    const Case cases[] = {
        {"mono inputs named like FL and FR outputs", [](RunSafety& t) { t.mono("song_FL.wav", "song_FR.wav"); },
         "song_FL.wav", "song_FL.wav"},
        {"stereo input named like the FC output", [](RunSafety& t) { t.stereo("x_FC.wav"); }, "x_FC.wav", "x_FC.wav"},
        {"the same file spelt through a link",
         [](RunSafety& t) {
             // The two paths differ as text, so comparing strings would miss the clash; the run
             // has to notice that both lead to one file.
             t.mono("a.wav", "b.wav");
             fs::create_symlink(t.dir.file("b.wav"), t.dir.file("song_SR.wav"));
         },
         "song_SR.wav", "b.wav"},
    };
    // All cases share one folder, log and set of fields. Without the reset, the stereo input of
    // the second case would still be set in the third, which uses mono files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
        fields = {};
        log.lines.clear();
        messages.errors.clear();
        c.setUp(*this);
        // The output path must derive the clashing name: x.wav gives x_FC.wav, and song.wav gives
        // song_FL.wav or song_SR.wav.
        fields.outputPath = std::string(c.output).find("x_") == 0 ? dir.file("x.wav") : dir.file("song.wav");
        // Names and contents are taken after the set-up and before the run; contents[i] belongs to
        // before[i].
        const auto before = folderNames();
        std::vector<std::string> contents;
        for (const auto& name : before) contents.push_back(contentsOf(dir.file(name)));

        const RunReport report = runConversion(real);
        EXPECT_TRUE(report.refused);
        EXPECT_FALSE(report.succeeded());
        const std::string line = "The output " + dir.file(c.output) + " is the input " + dir.file(c.input) +
                                 ": the run would overwrite its own input; choose another output path";
        EXPECT_TRUE(logged(line)) << log.lines.back();
        EXPECT_EQ(messages.errors, std::vector<std::string>{line});
        // Equal listings also show that a refused run leaves no private folder, lock or staging
        // file behind in this folder.
        EXPECT_EQ(folderNames(), before);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(contentsOf(dir.file(before[i])), contents[i]);
    }
}

// The split goes to the run's private folder: a file of the user's under a
// split name beside the stereo file is neither touched nor in the way.
TEST_F(RunSafety, AFileUnderASplitNameBesideTheSourceStaysTheUsers) {
    stereo("song.wav");
    fields.outputPath = dir.file("movie.wav");
    testing::writeText(dir.file("song_L.wav"), "my own left take");
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.succeeded()) << log.lines.back();
    EXPECT_EQ(contentsOf(dir.file("song_L.wav")), "my own left take");
    EXPECT_EQ(readPcm(fields.outFC).samples.size(), 2u);
}

TEST_F(RunSafety, AFailedSplitStopsTheRunAndLeavesNothing) {
    fields.stereoInput = dir.file("song.wav");
    // The text begins with RIFF, so the name and the first four bytes look right and the fault
    // shows only when the file is read as WAV.
    testing::writeText(fields.stereoInput, "RIFF but not a wave file at all");
    fields.outputPath = dir.file("movie.wav");
    const RunReport report = runConversion(real);
    EXPECT_FALSE(report.succeeded());
    // A channel begins with a "Polish Notation" line, so its absence shows that no formula was
    // started after the failed split.
    EXPECT_FALSE(loggedStart("Polish Notation"));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"song.wav"});
}

// The clean-up removes exactly what the run made: wildcards in names are letters.
TEST_F(RunSafety, CleanUpRemovesOnlyTheFilesTheRunMade) {
    struct Case {
        const char* stereoName;
        std::vector<const char*> usersFiles;
    };
    // Each user file matches a pattern that a clean-up by wildcard might use: take*_L.wav would
    // take take1_L.wav with it, take?_R.wav would take takeX_R.wav, and $temp_*.wav would take
    // $temp_budget.wav.
    const Case cases[] = {{"take*.wav", {"take1_L.wav", "take2_R.wav", "$temp_budget.wav"}},
                          {"take?.wav", {"take1_L.wav", "takeX_R.wav"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stereoName);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        fields = {};
        stereo(c.stereoName);
        for (const char* name : c.usersFiles) testing::writeText(dir.file(name), "mine");
        fields.outputPath = dir.file("movie.wav");
        EXPECT_TRUE(runConversion(real).succeeded());
        for (const char* name : c.usersFiles) EXPECT_EQ(contentsOf(dir.file(name)), "mine") << name;
        const std::string base = fs::path(c.stereoName).stem().string();
        // After the run inputFL still holds the path of the split file, so the logged delete line
        // can be checked against that exact name, with * or ? unchanged.
        EXPECT_TRUE(logged("cmd.exe /c del \"" + fields.inputFL + "\""));
        EXPECT_EQ(fs::path(fields.inputFL).filename(), base + "_L.wav");
        // The user's folder never keeps a split file: for take*.wav neither take*_L.wav nor
        // take*_R.wav may stand beside the source.
        EXPECT_FALSE(fs::exists(dir.file(base + "_L.wav")));
        EXPECT_FALSE(fs::exists(dir.file(base + "_R.wav")));
    }
}

TEST_F(RunSafety, ADoubleQuoteOnlyInTheOutputNameStillRemovesTheSplitFiles) {
    stereo("song.wav");
    // A double quote is an ordinary letter in a POSIX file name, but it would end the quoted name
    // in a del "..." command early. The stereo name has none, so only the output side brings it
    // in.
    fs::create_directory(dir.file("out\"x"));
    fields.outputPath = dir.file("out\"x/movie.wav");
    EXPECT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out\"x", "song.wav"}));
}

TEST_F(RunSafety, InputsMustBeRegularFiles) {
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends. The run
    // must therefore look at the kind of file before it reads, or this test would hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.wav"));
    struct Case {
        std::string input;
        std::string reason;
    };
    for (const Case& c : {Case{dir.file("pipe.wav"), "Couldn't open file (it is a pipe, not a file)"},
                          Case{dir.file("folder.wav"), "Couldn't open file (it is a folder, not a file)"},
                          Case{"/dev/zero", "Couldn't open file (it is a device, not a file)"},
                          Case{dir.file("none.wav"), "Couldn't open file (No such file or directory)"}}) {
        log.lines.clear();
        fields = {};
        fields.stereoInput = c.input;
        fields.outputPath = dir.file("movie.wav");
        const RunReport report = runConversion(real);
        EXPECT_TRUE(report.refused) << c.input;
        EXPECT_TRUE(logged("Cannot read " + c.input + ": " + c.reason)) << log.lines.back();
    }
    // Four refused runs have added nothing to the folder; the pipe and the folder are the test's
    // own.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"folder.wav", "pipe.wav"}));
}

TEST_F(RunSafety, ALinkAtAStagingNameIsNeverFollowed) {
    mono("l.wav", "r.wav");
    fs::create_directory(dir.file("out"));
    testing::writeText(dir.file("victim.txt"), "keep me");
    // The link sits at a name the FC channel might be staged under. Writing through it would
    // replace the text of victim.txt.
    fs::create_symlink(dir.file("victim.txt"), dir.file("out/.~movie_FC.wav"));
    fields.outputPath = dir.file("out/movie.wav");
    EXPECT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(contentsOf(dir.file("victim.txt")), "keep me");
    // The link is not in the way either: FC is still written in full, with its three samples.
    EXPECT_EQ(readPcm(fields.outFC).samples.size(), 3u);
}

// Temporary and staging files live in the run's private folder, gone at the end.
TEST_F(RunSafety, TemporaryFilesStayInAPrivateFolderThatIsRemoved) {
    mono("l.wav", "r.wav");
    fields.outputPath = dir.file("movie.wav");
    // This name has the same form as the run's own temporary files, so a run working directly in
    // this folder could overwrite or delete it.
    testing::writeText(dir.file("$temp_1.wav"), "another run's");
    std::vector<std::string> privateFiles;
    testing::RecordingLog* recording = &log;
    // Look into the folder while the run is inside it.
    struct Peek : RunLog {
        testing::RecordingLog& inner;
        const testing::TempDir& dir;
        std::vector<std::string>& seen;
        Peek(testing::RecordingLog& i, const testing::TempDir& d, std::vector<std::string>& s)
            : inner(i), dir(d), seen(s) {}
        // The run calls this while it is working, so each line gives a look at the private folder
        // at that moment. The same file may be seen several times, which does no harm to the
        // search below.
        void appendLine(const std::string& text) override {
            inner.appendLine(text);
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                if (entry.path().filename().string().rfind(".wexlo-", 0) == 0 && fs::is_directory(entry)) {
                    for (const auto& inside : fs::directory_iterator(entry))
                        seen.push_back(inside.path().filename().string());
                }
            }
        }
        void setProgressRange() override {}
        void setProgress(int) override {}
    } peek(*recording, dir, privateFiles);
    // The fixture's context writes straight to the plain log, so a second one is needed to put
    // peek in its place.
    RunContext peeking{state, fields, peek, messages, interpreter};
    peeking.fileByFile = true;  // in memory, these formulas need no temporary file at all
    EXPECT_TRUE(runConversion(peeking).succeeded());
    EXPECT_NE(std::find(privateFiles.begin(), privateFiles.end(), "$temp_2.wav"), privateFiles.end());
    EXPECT_EQ(contentsOf(dir.file("$temp_1.wav")), "another run's");
    // Neither the private folder nor a staging file with the .~ prefix may remain directly in the
    // output folder.
    EXPECT_FALSE(std::any_of(fs::directory_iterator(dir.path()), fs::directory_iterator(), [](const auto& entry) {
        return entry.path().filename().string().rfind(".wexlo-", 0) == 0 ||
               entry.path().filename().string().rfind(".~", 0) == 0;
    }));
}

TEST_F(RunSafety, ASecondRunWithTheSameOutputIsRefusedWhileTheFirstHoldsIt) {
    mono("l.wav", "r.wav");
    fields.outputPath = dir.file("movie.wav");
    OutputLock first;
    // The lock is taken on the output path without its extension, the common start of all channel
    // names: movie for movie.wav.
    ASSERT_TRUE(first.acquire(dir.file("movie")));
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.refused);
    EXPECT_TRUE(logged("Another run is writing " + dir.file("movie") + "_*.wav now; wait until it has finished"));
    EXPECT_FALSE(fs::exists(dir.file("movie_FL.wav")));
    // The same context runs through once the lock is free, so the refusal itself left nothing
    // behind that blocks a later run.
    first.release();
    EXPECT_TRUE(runConversion(real).succeeded());
}

// Primed operands name channels of this run; anything else is said or fails.
TEST_F(RunSafety, PrimedOperandsOfChannelsNotMadeInThisRun) {
    struct Case {
        const char* name;
        // Each pair is a pointer to a formula member and its text; the formulas not named stay
        // empty.
        std::vector<std::pair<std::string ProjectState::*, const char*>> formulas;
        std::vector<const char*> oldFiles;  // left by an earlier run
        // Compared as a whole, order included, against the report's failed channels.
        std::vector<std::string> failed;
        std::vector<std::string> lines;  // among the log lines
    };
    // An earlier file decides the first cases: without one, FL' fails; with movie_FL.wav on disk
    // it is read and the log says so, once even though FL'+FL'*0.5 uses it twice. In the last case
    // the earlier movie_FC.wav must not stand in for FC, which failed in this run, so LFE fails
    // too. With all six alone, FL and FR are reported after the other four, although FL comes
    // first in an ordinary run.
    const Case cases[] = {
        {"own name, no earlier file",
         {{&ProjectState::formulaFL, "FL'+FR"}},
         {},
         {"FL"},
         {"FL' names movie_FL.wav, which this run has not made and which does not exist"}},
        {"later channel, no earlier file",
         {{&ProjectState::formulaFL, "SR'+FR"}},
         {},
         {"FL"},
         {"SR' names movie_SR.wav, which this run has not made and which does not exist"}},
        {"own name alone", {{&ProjectState::formulaFC, "FC'"}}, {}, {"FC"}, {}},
        {"all six alone",
         {{&ProjectState::formulaFL, "FL'"},
          {&ProjectState::formulaFR, "FR'"},
          {&ProjectState::formulaFC, "FC'"},
          {&ProjectState::formulaLFE, "LFE'"},
          {&ProjectState::formulaSL, "SL'"},
          {&ProjectState::formulaSR, "SR'"}},
         {},
         {"FC", "LFE", "SL", "SR", "FL", "FR"},
         {}},
        {"earlier file is said once",
         {{&ProjectState::formulaFL, "FL'+FL'*0.5"}},
         {"movie_FL.wav"},
         {},
         {"FL' is movie_FL.wav from before this run"}},
        {"a channel that failed",
         {{&ProjectState::formulaFC, "FL+"}, {&ProjectState::formulaLFE, "FC'*1"}},
         {"movie_FC.wav"},
         {"FC", "LFE"},
         {"FC' cannot be used: channel FC failed in this run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        fields = {};
        log.lines.clear();
        mono("l.wav", "r.wav");
        fields.outputPath = dir.file("movie.wav");
        clearFormulas();
        for (const auto& [field, formula] : c.formulas) state.*field = formula;
        // Old files are written after the folder is emptied and before the run, so the run meets
        // them as leftovers.
        for (const char* name : c.oldFiles) writePcm(dir.file(name), 1, 44100, 16, {7, 7, 7});
        const RunReport report = runConversion(real);
        EXPECT_EQ(report.failedChannels, c.failed);
        EXPECT_EQ(report.succeeded(), c.failed.empty());
        for (const std::string& line : c.lines) {
            // Exactly one occurrence is asked for, so a line repeated for each use of the operand
            // fails as well as a missing one.
            EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), line), 1) << line;
        }
    }
}

TEST_F(RunSafety, AnUnclosedParenthesisKeepsTheFileButTheRunIsNoSuccess) {
    mono("l.wav", "r.wav");
    fields.outputPath = dir.file("movie.wav");
    clearFormulas();
    state.formulaFC = "(FL+FR";
    const RunReport report = runConversion(real);
    EXPECT_EQ(report.failedChannels, std::vector<std::string>{"FC"});
    EXPECT_EQ(messages.errors.front(), "Channel FC: Missing closing parenthesis in the formula (FL+FR");
    // A channel listed as failed may still have its file: this formula is evaluated despite the
    // open parenthesis, and the report alone tells that something was wrong.
    EXPECT_TRUE(fs::exists(fields.outFC));
}

TEST_F(RunSafety, OutputFolderThatCannotBeWrittenIsOneLineBeforeAnyChannel) {
    mono("l.wav", "r.wav");
    fields.outputPath = dir.file("missing/movie.wav");
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.refused);
    // The whole log is compared, so any further line, such as one for each channel, would fail the
    // test.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Starting", " ",
                                        "Cannot write into " + dir.file("missing/") + ": No such file or directory"}));
    if (::geteuid() != 0) {  // the superuser writes anywhere
        fs::create_directory(dir.file("locked"));
        // Read and execute let the owner list and enter the folder but not create files in it.
        fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        fields.outputPath = dir.file("locked/movie.wav");
        EXPECT_TRUE(runConversion(real).refused);
        EXPECT_EQ(log.lines.back(), "Cannot write into " + dir.file("locked/") + ": Permission denied");
        fs::permissions(dir.file("locked"), fs::perms::owner_all);
    }
}

TEST_F(RunSafety, AChannelNameAtTheFileNameLimitIsWritten) {
    mono("l.wav", "r.wav");
    clearFormulas();
    state.formulaFC = "FL+FR";
    // A staging name that put .~ before the final one would need 256 bytes, more than the 255
    // allowed, so staging has to manage without a longer name.
    const std::string base(247, 'n');  // base + "_FC.wav" is 254 bytes
    fields.outputPath = dir.file(base + ".wav");
    EXPECT_TRUE(runConversion(real).succeeded()) << log.lines.back();
    EXPECT_EQ(fileNamePart(fields.outFC).size(), 254u);
    EXPECT_EQ(readPcm(fields.outFC).samples.size(), 3u);
}

// One byte more, and the run is refused before the split, naming the channel.
TEST_F(RunSafety, AChannelNamePastTheFileNameLimitIsRefusedBeforeTheRun) {
    stereo("in.wav");
    clearFormulas();
    state.formulaFC = "FL+FR";
    state.formulaLFE = "FL";
    const std::string base(248, 'n');  // base + "_FC.wav" is 255 bytes, base + "_LFE.wav" 256
    fields.outputPath = dir.file(base + ".wav");
    const std::vector<std::string> before = folderNames();
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(log.lines.back(),
              "The name of the LFE channel file would be 256 bytes long, more than the 255 a file name may have; "
              "choose a shorter output path");
    // The stereo file has not been split and FC, whose own name would fit, has not been made.
    EXPECT_EQ(folderNames(), before);

    // Only channels with a formula count for the limit: once LFE is empty, the longest name is
    // that of FC, 248 + 7 = 255 bytes.
    state.formulaLFE = "";  // 255 bytes: a name the file system takes
    EXPECT_TRUE(runConversion(real).succeeded()) << log.lines.back();
    EXPECT_EQ(fileNamePart(fields.outFC).size(), 255u);
}

TEST_F(RunSafety, ACancelledRunRemovesWhatItHadNotFinished) {
    stereo("song.wav");
    fields.outputPath = dir.file("movie.wav");
    CancelToken cancel;
    real.cancel = &cancel;
    // Cancel as the second channel starts: FL is finished, the rest is not.
    struct CancelOnLine : RunLog {
        testing::RecordingLog& inner;
        CancelToken& token;
        CancelOnLine(testing::RecordingLog& i, CancelToken& t) : inner(i), token(t) {}
        void appendLine(const std::string& text) override {
            inner.appendLine(text);
            // The line is passed on first, then the stop is requested from inside the run. This
            // makes the moment of cancelling the same every time, with no second thread or timing
            // involved.
            if (text.rfind("Polish Notation [FR]", 0) == 0) token.request(15);
        }
        void setProgressRange() override {}
        void setProgress(int) override {}
    } cancelling(log, cancel);
    // A context of its own is needed to give the run the cancelling log; the token is shared
    // between that log, which sets it, and the run, which reads it.
    RunContext context2{state, fields, cancelling, messages, interpreter};
    context2.cancel = &cancel;
    const RunReport report = runConversion(context2);
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.succeeded());
    EXPECT_EQ(log.lines.back(), "Stopped: the files of this run that were not finished have been removed");
    // The finished FL stays. FR, the split files and the private folder are gone, and the source
    // is still there.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"movie_FL.wav", "song.wav"}));
}

}  // namespace
}  // namespace wexlo
