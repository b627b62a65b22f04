/*
 * Runs whole conversions over tiny WAV files and checks the log, the report, the error boxes, the
 * progress positions and the files left behind. A test picks two mono inputs or one stereo input,
 * sets the output path and overrides some of the default formulas, then calls runConversion. With
 * `context` the outside commands go to a runner that records them, while `real` hands them to a
 * CommandInterpreter, for tests that need the moves, copies and deletions done. The run itself
 * fills in the output names, and in stereo mode the two input names, so the tests read those
 * fields after it returns.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "app/conversion_run.h"
#include "project/channels.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

using testing::readPcm;
using testing::roundTrip16;
using testing::writePcm;
namespace fs = std::filesystem;

const std::string kSeparator(53, '_');

class ConversionRun : public testing::RunFixture {
protected:
    // For runs whose clean-up commands must really happen.
    CommandInterpreter interpreter;
    // Works on the same state, fields, log and messages as `context`, so the checks read the same
    // members whichever of the two was run.
    RunContext real{state, fields, log, messages, interpreter};

    // Every test starts from the default formulas; one that needs fewer channels or no SoX empties
    // the formulas it does not want.
    void SetUp() override { setDefaultFormulas(state); }

    // Each input holds one constant level, so the expected result of a formula is the same at
    // every sample, apart from the silence at the start of a delayed channel.
    void monoInputs(std::size_t length = 100) {
        fields.inputFL = dir.file("left.wav");
        fields.inputFR = dir.file("right.wav");
        writePcm(fields.inputFL, 1, 44100, 16, std::vector<int>(length, 1000));
        writePcm(fields.inputFR, 1, 44100, 16, std::vector<int>(length, -3000));
        fs::create_directory(dir.file("out"));
        fields.outputPath = dir.file("out/movie.wav");
    }

    // Left 1000, 2000 and right -1000, -2000, split beside the source.
    void stereoSong() {
        // The output path is left to the test. The right side is the left negated, so a sum of the
        // two cancels to zero.
        fields.stereoInput = dir.file("song.wav");
        writePcm(fields.stereoInput, 2, 44100, 16, {1000, -1000, 2000, -2000});
    }

    // In the order the run logs them: the six channel files, then the AC3 name twice, because both
    // encoders' outputs get the same name. The first six entries double as the list of files a
    // full run leaves.
    std::vector<std::string> outputNames() const {
        const std::string base = dir.file("out/movie");
        return {base + "_FL.wav", base + "_FR.wav", base + "_FC.wav", base + "_LFE.wav",
                base + "_SL.wav", base + "_SR.wav", base + ".ac3",    base + ".ac3"};
    }
};

TEST_F(ConversionRun, WithoutInputsOnlyReportsThem) {
    fields.outputPath = dir.file("movie.wav");
    // The output path is set, so the missing inputs alone end this run. It stops before the output
    // names are derived, which is why outFL is still empty.
    const RunReport report = runConversion(context);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Starting", " ", "Missing input files(s) !!!"}));
    EXPECT_EQ(log.positions, std::vector<int>{100});
    EXPECT_TRUE(report.missingInput);
    EXPECT_FALSE(report.succeeded());
    EXPECT_TRUE(fields.outFL.empty());
    EXPECT_TRUE(runner.lines.empty());
}

TEST_F(ConversionRun, TwoMonoRunOfTheDefaultsLogsEveryStep) {
    monoInputs();
    // SoX is stood in for by a copy, so the rest of the run sees a real file.
    runner.onRun = [](const std::string& line) {
        const auto args = splitCommandLine(line);
        // The split line is program, input, output, effect, frequency, so args[1] is copied to
        // args[2]. Any other command would also be answered with status 0, without being carried
        // out.
        if (args.size() == 5 && args[3] == "lowpass") fs::copy_file(args[1], args[2]);
        return CommandResult{CommandResult::Outcome::Exited, 0, {}};
    };
    state.soxPath = "sox";
    const RunReport report = runConversion(context);
    EXPECT_TRUE(report.succeeded());

    std::vector<std::string> expected{"Starting", " "};
    for (const auto& name : outputNames()) expected.push_back(name);
    // Every channel opens with the same three lines (separator, blank, formula in postfix order),
    // followed by one line for each operation.
    auto block = [&](const std::string& label, std::initializer_list<std::string> lines) {
        expected.insert(expected.end(), {kSeparator, " ", label});
        expected.insert(expected.end(), lines);
    };
    // The innermost operation comes first: the sum goes to $temp_1, its product with 0.7 to
    // $temp_2, and the last operation writes the channel file itself. The numbering of the
    // temporary files starts again at 1 in the next channel.
    block("Polish Notation [FL] = FL FL FR  +0.7  * -",
          {"$temp_1.wav = left.wav + right.wav", "$temp_2.wav = $temp_1.wav * 0.70",
           "movie_FL.wav = left.wav - $temp_2.wav"});
    block("Polish Notation [FR] = FR FL FR  +0.7  * -",
          {"$temp_1.wav = left.wav + right.wav", "$temp_2.wav = $temp_1.wav * 0.70",
           "movie_FR.wav = right.wav - $temp_2.wav"});
    block("Polish Notation  [C] = FL FR  +", {"movie_FC.wav = left.wav + right.wav"});
    // SoX writes into the run's private folder, whose name is made anew for each run.
    std::string soxLine;
    // The line is picked out of the log and put into the expected LFE block below, where it can
    // but match itself; its fixed start and end are therefore checked on their own. If no such
    // line was logged, soxLine stays empty and the check of the start fails.
    for (const std::string& line : log.lines) {
        if (line.rfind("\"sox\"", 0) == 0) soxLine = line;
    }
    const std::string soxPrefix = "\"sox\" \"" + dir.file("out/movie_FC.wav") + "\" \"" + dir.file("out/.wexlo-");
    EXPECT_EQ(soxLine.rfind(soxPrefix, 0), 0u) << soxLine;
    EXPECT_TRUE(soxLine.ends_with("/movie_LFE.wav\" lowpass \"120\"")) << soxLine;
    // FC' stands for the finished centre file, not an input, so FC has to be made before LFE.
    block("Polish Notation [LFE] = FC' 120  ~", {"movie_LFE.wav = movie_FC.wav ~ 120", soxLine});
    // The delay is negative in the formula, but the log gives it without the sign.
    block("Polish Notation [SL] = FL FR  -0.08  ^",
          {"$temp_1.wav = left.wav - right.wav", "movie_SL.wav = Delay($temp_1.wav,0.08)"});
    block("Polish Notation [SR] = FR FL  -0.08  ^",
          {"$temp_1.wav = right.wav - left.wav", "movie_SR.wav = Delay($temp_1.wav,0.08)"});
    expected.insert(expected.end(), {kSeparator, " ", "Finished"});
    EXPECT_EQ(log.lines, expected);

    // Channel ends 25, 50, 58.33, 66.67, 83.33, 100, shared among each channel's operations.
    EXPECT_EQ(log.positions, (std::vector<int>{8, 19, 25, 33, 44, 50, 58, 66, 75, 83, 91, 100, 100}));
    // The temporary files went with the private folder: no pattern was handed to del.
    ASSERT_EQ(runner.lines.size(), 1u);
    // Counts folders as well as files, so a private folder left behind would make it seven.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.file("out")), {}).size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(outputNames()[static_cast<std::size_t>(i)])) << i;
    // The user's own inputs are neither removed nor renamed.
    EXPECT_TRUE(fs::exists(fields.inputFL));
    EXPECT_TRUE(fs::exists(fields.inputFR));
}

TEST_F(ConversionRun, ChannelValuesFollowTheFormulas) {
    monoInputs(20);
    // Without LFE the run needs no SoX, so the recording runner is enough here.
    state.formulaLFE = "";
    runConversion(context);
    const int l = roundTrip16(1000);
    const int r = roundTrip16(-3000);
    const auto fc = readPcm(fields.outFC);
    ASSERT_EQ(fc.samples.size(), 20u);
    EXPECT_EQ(fc.samples[0], -999);  // (1000 - 3000) / 2 lands a hair above -1000 and truncates
    EXPECT_EQ(fc.channels, 1);
    EXPECT_EQ(fc.blockAlign, 2);
    // Adding and subtracting halve their result, multiplying does not. With 1000 and -3000 the sum
    // gives -1000, times 0.7 is -700, and (1000 + 700) / 2 = 850, so about 850 is expected rather
    // than the 2400 of plain arithmetic.
    const auto fl = readPcm(fields.outFL);
    // FL - (FL+FR)*0.7 at half levels: l/2 - (l/2 + r/2)*0.7/2
    EXPECT_NEAR(fl.samples[5], (l / 2.0) - ((l / 2.0 + r / 2.0) * 0.7) / 2.0, 2.0);
    const auto sl = readPcm(fields.outSL);
    // 0.08 ms at 44100 Hz is 3.528 samples: four samples of silence, then (FL-FR)/2.
    EXPECT_EQ(sl.samples[3], 0);
    // (1000 + 3000) / 2 is about 2000, and the fifth sample is the first to carry it.
    EXPECT_NEAR(sl.samples[4], (l - r) / 2.0, 2.0);
}

TEST_F(ConversionRun, EmptyFormulasAreLoggedEmptyAndProduceNothing) {
    monoInputs();
    state.formulaFL = state.formulaFR = state.formulaFC = state.formulaSL = state.formulaSR = "";
    state.formulaLFE = "FL*2";
    const RunReport report = runConversion(context);
    EXPECT_TRUE(report.succeeded());
    // Ten lines come first: "Starting", a blank and eight names. An empty formula still logs its
    // three-line block, so the FL label is at index 12. SR follows five such blocks and the one
    // operation line of LFE, at index 28.
    EXPECT_EQ(log.lines[10 + 2], "Polish Notation [FL] = ");
    EXPECT_EQ(log.lines[10 + 5 * 3 + 1 + 2], "Polish Notation [SR] = ");
    EXPECT_EQ(log.lines.size(), 10u + 18u + 1u + 3u);
    EXPECT_FALSE(fs::exists(fields.outFL));
    EXPECT_TRUE(fs::exists(fields.outLFE));
}

TEST_F(ConversionRun, NoFormulaAtAllIsSaidAndIsNoSuccess) {
    stereoSong();
    fields.outputPath = dir.file("movie.wav");
    state.formulaFL = state.formulaFR = state.formulaFC = state.formulaLFE = state.formulaSL = state.formulaSR = "";
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.noFormula);
    EXPECT_FALSE(report.succeeded());
    EXPECT_EQ(log.lines.back(), "No formula: all six formulas are empty, so the run has nothing to make");
    // The user is told in a box with the very words of the log line.
    EXPECT_EQ(messages.errors, std::vector<std::string>{log.lines.back()});
    EXPECT_FALSE(fs::exists(dir.file("song_L.wav")));  // nothing was split
}

// The split files are the run's own: in its private folder in the output
// folder, so the stereo file's folder is never written.
TEST_F(ConversionRun, StereoModeSplitsInThePrivateFolderAndRemovesTheHalves) {
    stereoSong();
    // A left input set beforehand must give way: with a stereo input the run puts its own split
    // file's name here.
    fields.inputFL = "/somewhere/else_L.wav";
    fs::create_directory(dir.file("out"));
    fields.outputPath = dir.file("out/movie.wav");
    state.formulaLFE = "";
    const RunReport report = runConversion(real);
    EXPECT_TRUE(report.succeeded());
    // The folder's name differs from run to run, so it is taken from the field, which still names
    // the split file after that file is gone.
    const fs::path privateFolder = fs::path(fields.inputFL).parent_path();
    EXPECT_EQ(privateFolder.parent_path(), fs::path(dir.file("out")));
    EXPECT_EQ(privateFolder.filename().string().rfind(".wexlo-", 0), 0u) << fields.inputFL;
    EXPECT_EQ(fs::path(fields.inputFL).filename(), "song_L.wav");
    EXPECT_EQ(fields.inputFR, privateFolder.string() + "/song_R.wav");
    const std::vector<std::string> tail(log.lines.end() - 5, log.lines.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"cmd.exe /c del \"" + fields.inputFL + "\"",
                                        "cmd.exe /c del \"" + fields.inputFR + "\"", kSeparator, " ", "Finished"}));
    EXPECT_FALSE(fs::exists(privateFolder));
    std::vector<std::string> besideTheSource;
    for (const auto& entry : fs::directory_iterator(dir.path())) besideTheSource.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(besideTheSource.begin(), besideTheSource.end());
    EXPECT_EQ(besideTheSource, (std::vector<std::string>{"out", "song.wav"}));
    EXPECT_FALSE(fs::exists(dir.file("$temp_1.wav")));
    // Each frame's left and right cancel, and the two frames give two zeros.
    EXPECT_EQ(readPcm(fields.outFC).samples, (std::vector<int>{0, 0}));
}

TEST_F(ConversionRun, LoneOperandInStereoModeBecomesTheChannelFile) {
    stereoSong();
    state.formulaFL = "FL";
    state.formulaLFE = "";
    struct Case {
        std::string output;
        std::string cleanUp;
    };
    fs::create_directory(dir.file("out"));
    // The split file is moved from the private folder to the channel file's name.
    for (const Case& c : {Case{dir.file("movie.wav"), dir.file("movie_FL.wav")},
                          Case{dir.file("out/movie.wav"), dir.file("out/movie_FL.wav")}}) {
        log.lines.clear();
        fields.outputPath = c.output;
        // Cleared so that the second case cannot pass on the name the first one left.
        fields.inputFL.clear();
        // A file left by an earlier run is replaced.
        std::ofstream(dir.file(fs::path(c.output).parent_path().string() + "/movie_FL.wav")) << "old";
        EXPECT_TRUE(runConversion(real).succeeded());
        // A single operand leaves nothing to calculate, so no notation line is logged; the move is
        // what makes the channel file.
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Polish Notation [FL] = FL "), 0);
        const std::string cleanUp = "cmd.exe /c move \"" + fields.inputFL + "\" \"" + c.cleanUp + "\"";
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), cleanUp), log.lines.end()) << cleanUp;
        // 999 and 1999, not 1000 and 2000: the split reads and writes the samples anew, and the
        // move after it changes nothing.
        EXPECT_EQ(readPcm(fields.outFL).samples, (std::vector<int>{999, 1999}));
        EXPECT_FALSE(fs::exists(dir.file("song_L.wav")));
    }
}

TEST_F(ConversionRun, LoneOperandNamingTheOtherSplitFileIsCopiedBeforeTheSplitFilesGo) {
    stereoSong();
    fields.outputPath = dir.file("movie.wav");
    // Each channel wants the other's half. Simply moving a half to the channel that bears its name
    // would swap the result, and deleting the halves first would leave nothing to copy.
    state.formulaFL = "FR";
    state.formulaFR = "FL";
    state.formulaLFE = "";
    EXPECT_TRUE(runConversion(real).succeeded());
    EXPECT_EQ(readPcm(fields.outFL).samples, (std::vector<int>{-999, -1999}));
    EXPECT_EQ(readPcm(fields.outFR).samples, (std::vector<int>{999, 1999}));
    EXPECT_FALSE(fs::exists(dir.file("song_L.wav")));
    EXPECT_FALSE(fs::exists(dir.file("song_R.wav")));
}

TEST_F(ConversionRun, LoneOperandInTwoMonoModeIsCopied) {
    monoInputs(10);
    state.formulaFR = "FR";
    state.formulaFC = "FL";
    state.formulaLFE = "";
    EXPECT_TRUE(runConversion(real).succeeded());
    // Exactly -3000, since the file is copied whole and its samples are not calculated again. It
    // is a copy and not a move even where the operand is the channel's own input, because that
    // file belongs to the user.
    EXPECT_EQ(readPcm(fields.outFR).samples, std::vector<int>(10, -3000));
    EXPECT_EQ(readPcm(fields.outFC).samples, std::vector<int>(10, 1000));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "cmd.exe /c copy \"" + fields.inputFR + "\" \"" + fields.outFR + "\""),
              log.lines.end());
    EXPECT_TRUE(fs::exists(fields.inputFR));
}

TEST_F(ConversionRun, FailedChannelsAreNamedAndReported) {
    monoInputs();
    state.formulaFL = "FL+";       // "Wrong formula: "
    state.formulaFR = "(FL+FR):";  // a stray character is counted but never carried out
    state.formulaLFE = "FC'~120";  // SoX fails
    // `false` is the standard command that does nothing but exit with a failure status, so SoX
    // seems to start and then fail.
    state.soxPath = "false";
    const RunReport report = runConversion(real);
    EXPECT_EQ(report.failedChannels, (std::vector<std::string>{"FL", "FR", "LFE"}));
    // Of the three failures, just the malformed formula gets a box of its own; one closing box
    // then names all the failed channels.
    EXPECT_EQ(messages.errors,
              (std::vector<std::string>{"Wrong formula: FL  + ", "The run did not complete: FL, FR, LFE"}));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Channel FL failed: movie_FL.wav was not made"),
              log.lines.end());
    // "Finished" is logged after failures too, so success has to be read from the report. FC,
    // which comes after the failed FL and FR, is still made.
    EXPECT_EQ(log.lines.back(), "Finished");
    EXPECT_TRUE(fs::exists(fields.outFC));
    EXPECT_FALSE(fs::exists(fields.outLFE));
}

// Each channel file is announced once, when it is final (the split file after
// its rename, a copy after the copy), and never one that was not made. Channels
// made ahead of their turn are announced from the thread that made them, as
// they are made.
TEST_F(ConversionRun, EachFinishedChannelIsAnnouncedOnceWithItsFinalFile) {
    stereoSong();
    fields.outputPath = dir.file("movie.wav");
    state.formulaFL = "FL";   // the split file, renamed at the end
    state.formulaFR = "FL+";  // fails
    state.formulaFC = "FR";   // a copy
    state.formulaLFE = "";    // nothing to make
    std::vector<std::size_t> told;
    // The callback can come from several threads at once, and `told` is shared between them.
    std::mutex telling;
    real.channelFinished = [&](std::size_t channel, const std::string& path) {
        const std::lock_guard lock(telling);
        told.push_back(channel);
        EXPECT_EQ(path, fields.*kChannels[channel].outputName);
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_FALSE(fs::exists(dir.file("song_L.wav")) && channel == 0) << "before the rename";
    };
    runConversion(real);
    ASSERT_EQ(told.size(), 4u);
    // Checked before the sort below, which loses the order of the announcements.
    EXPECT_EQ(told.back(), 0u) << "the split file is renamed last";
    std::sort(told.begin(), told.end());
    // FL, FC, SL and SR, the last two from the default formulas; 1 failed and 3 had nothing to
    // make.
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 2, 4, 5}));
}

TEST_F(ConversionRun, CopyWithADoubleQuoteInAPathIsRefused) {
    monoInputs();
    fs::create_directory(dir.file("out\"x"));
    fields.outputPath = dir.file("out\"x/movie.wav");
    state.formulaFL = state.formulaFR = state.formulaFC = state.formulaLFE = state.formulaSL = state.formulaSR = "";
    state.formulaFC = "FL+FR";
    // A lone operand needs a copy command, whose paths stand between double quotes, so a quote
    // within the path cannot be passed on. FC needs no command and could have been made, yet the
    // whole run is refused.
    state.formulaFR = "FR";
    const RunReport report = runConversion(context);
    EXPECT_TRUE(runner.lines.empty());
    EXPECT_TRUE(report.refused);  // before the first channel, so FC is not made either
    EXPECT_FALSE(fs::exists(dir.file("out\"x/movie_FC.wav")));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "Refused to run the command: the value " + fields.outFR + " contains a double quote"),
              log.lines.end());
}

TEST_F(ConversionRun, OutputPathWithoutFullStopKeepsItsWholeName) {
    monoInputs();
    fields.outputPath = dir.file("out/mix");
    state.formulaFL = state.formulaFR = state.formulaFC = state.formulaLFE = state.formulaSL = state.formulaSR = "";
    state.formulaFC = "FL+FR";
    EXPECT_TRUE(runConversion(context).succeeded());
    // The suffix follows the whole name, as there is no extension to take off. FL has no formula
    // here and makes no file, but its name is derived all the same.
    EXPECT_EQ(fields.outFL, dir.file("out/mix_FL.wav"));
    EXPECT_EQ(fields.outAc3_1, dir.file("out/mix.ac3"));
    EXPECT_EQ(fields.outMux, dir.file("out/mix.mux"));
    EXPECT_TRUE(fs::exists(dir.file("out/mix_FC.wav")));
}

}  // namespace
}  // namespace wexlo
