/*
 * Checks the command-line runner at two levels: parseRunnerOptions is called directly, and the
 * built wexlo-run is started through the shell in a temporary folder. The second kind judges a run
 * by its exit status, its two output streams and the files it leaves. Status 0 means success, 1 a
 * run or report that could not be completed, and 2 a command line or project value that was
 * refused. Longer inputs are synthesised with sox, which must therefore be on PATH. The encoder
 * tests at the end are built only when WEXLO_AC3_SWITCHES is defined.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/options.h"
#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

using Result = testing::RunnerResult;

// Runs wexlo-run in `folder` with arguments already quoted for the shell of the test.
Result runRunner(const testing::TempDir& folder, const std::string& arguments) {
    // Relative names in the arguments are looked up in `folder`, which keeps the expected messages
    // free of temporary paths.
    return testing::runProgramIn(folder, WEXLO_RUN_PATH, arguments);
}

// Values for the job are collected in command-line order under their long names, so -s comes back
// as --stereo and -o as --output. Switches, --encode and --project have fields of their own and
// must not turn up in that list.
TEST(RunnerOptions, ParseValuesInOrderAndRejectMistakes) {
    std::string error;
    const auto options = parseRunnerOptions(
        {"-s", "a.wav", "--formula-fl=FL", "-o", "x.wav", "--no-config", "-q", "--encode", "2", "--project", "p.wxl"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_FALSE(options->readConfig);
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->encode, 2);
    EXPECT_EQ(options->project, "p.wxl");
    const std::vector<std::pair<std::string, std::string>> values{
        {"--stereo", "a.wav"}, {"--formula-fl", "FL"}, {"--output", "x.wav"}};
    // The parsed list refers to option descriptions by pointer; the names are copied out so that
    // it can be compared with plain text.
    std::vector<std::pair<std::string, std::string>> parsed;
    for (const auto& [option, value] : options->values) parsed.emplace_back(option->name, value);
    EXPECT_EQ(parsed, values);

    // An unknown option, two options without their value, and an encoder number other than those
    // in use.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"-o"}, {"--encode", "3"}, {"--stereo"}}) {
        EXPECT_FALSE(parseRunnerOptions(bad, error)) << bad.front();
        EXPECT_FALSE(error.empty());
    }
}

TEST(RunnerOptions, Ac3ValuesAreCheckedWhenTheCommandLineIsRead) {
    std::string error;
    // -27 starts with a dash and must still be taken as the value of --dialnorm, not as another
    // option.
    const auto options = parseRunnerOptions({"--ac3-bitrate", "640", "--dialnorm", "-27", "--report", "--json"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->report);
    EXPECT_TRUE(options->json);
    ProjectState state;
    WindowFields fields;
    // Parsing only collects the values; they reach the project state when applyValue is called for
    // each in turn.
    for (const auto& [option, value] : options->values) applyValue(*option, value, state, fields);
    EXPECT_EQ(state.ac3BitRate, "640");
    EXPECT_EQ(state.dialNorm, "-27");
    // An empty value clears one a project file set.
    EXPECT_TRUE(parseRunnerOptions({"--ac3-bitrate", "", "--dialnorm="}, error)) << error;

    const struct {
        std::vector<std::string> arguments;
        // Only the start of the message, so a row can leave out the list of permitted values that
        // follows.
        const char* error;
    } bad[] = {
        {{"--ac3-bitrate", "700"}, "--ac3-bitrate: the AC3 bit rate \"700\" is not one an AC3 stream can carry"},
        {{"--ac3-bitrate=64k"}, "--ac3-bitrate: the AC3 bit rate \"64k\""},
        {{"--dialnorm", "-32"}, "--dialnorm: the dialogue normalisation \"-32\" is not a whole number of dB"},
        {{"--dialnorm=5"}, "--dialnorm: the dialogue normalisation \"5\""},
        {{"--dialnorm"}, "--dialnorm needs a value"},
        {{"--json"}, "--json prints the report: give --report too"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(parseRunnerOptions(c.arguments, error)) << c.arguments.front();
        // A match at position 0 is the only one rfind can find here, so this is a test for a
        // prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The operands keep their order and each operator follows its two operands: FL+FR comes first,
// then the product with 0.7, then the subtraction from FL. The second line counts the operators,
// three here and none for a lone FL. The uneven blanks belong to the expected text.
TEST(Runner, PolishPrintsTheTextAndTheCount) {
    testing::TempDir dir;
    const Result r = runRunner(dir, "--polish 'FL-(FL+FR)*0.7'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "FL FL FR  +0.7  * -\n3\n");
    EXPECT_EQ(runRunner(dir, "--polish 'FL'").out, "FL \n0\n");
}

TEST(Runner, NoInputsEndsWithTheMissingInputLine) {
    testing::TempDir dir;
    const Result r = runRunner(dir, "--no-config -o out.wav");
    EXPECT_EQ(r.status, 1);
    // The log begins before the inputs are found missing, so Starting is expected here, unlike for
    // faults that are refused up front.
    EXPECT_EQ(r.out, "Starting\n \nMissing input files(s) !!!\n");
}

TEST(Runner, UsageAndUnreadableProjectExitTwo) {
    testing::TempDir dir;
    EXPECT_EQ(runRunner(dir, "--nonsense").status, 2);
    const Result r = runRunner(dir, "--no-config --project missing.wxl");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: missing.wxl was not found.\n");
}

// Each layer leaves a trace: the output name comes from the project and not from config.ini, while
// FC's formula comes from the option and not from either file.
TEST(Runner, ConfigThenProjectThenOptions) {
    testing::TempDir dir;
    // config.ini sets the formulas; the project replaces the output; the option replaces FC's formula.
    std::ofstream(dir.file("config.ini")) << "h\n\nl.wav\n\nconfig.wav\nh\nFL\n\nFL+FL\n\n\n\n\n\n\nsox\n";
    std::ofstream(dir.file("p.wxl")) << "h\n\nl.wav\n\nproject.wav\nh\nFL\n\nFL+FL\n\n\n\n\n\n\nsox\n";
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    const Result r = runRunner(dir, "-q --project p.wxl --formula-fc 'FL-FL'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // FL-FL from the option, with the input's name in place of FL; FL+FL from the files would show
    // a plus sign.
    EXPECT_NE(r.out.find("project_FC.wav = l.wav - l.wav"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("project_FL.wav")));
}

TEST(Runner, StereoRunWritesSixValidChannelFilesAndCleansUp) {
    testing::TempDir dir;
    fs::create_directory(dir.file("out"));
    // Two tones for two channels, 300 Hz in the first and 700 Hz in the second. Half a second at
    // 44100 Hz makes the 22050 frames expected of each channel file.
    ASSERT_EQ(
        std::system(("sox -n -r 44100 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 0.5 sine 300 sine 700 2>/dev/null")
                        .c_str()),
        0);
    const Result r = runRunner(dir, "--no-config -q --stereo in.wav -o out/movie.wav --sox sox");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* channel : {"FL", "FR", "FC", "LFE", "SL", "SR"}) {
        const std::string path = dir.file(std::string("out/movie_") + channel + ".wav");
        const auto file = testing::readPcm(path);
        EXPECT_EQ(file.channels, 1) << channel;
        EXPECT_EQ(file.samples.size(), 22050u) << channel;
        // SoX, an independent reader, agrees.
        const std::string info = dir.file("info.txt");
        // sox --i -s prints the number of samples and a newline, hence the newline in the
        // comparison.
        ASSERT_EQ(std::system(("sox --i -s '" + path + "' > '" + info + "'").c_str()), 0) << channel;
        EXPECT_EQ(contentsOf(info), "22050\n") << channel;
    }
    // Goes through subfolders too, since temporary files could lie beside the input or in out/.
    // The pattern _L.wav finds a split half such as in_L.wav but not movie_FL.wav, where another
    // letter follows the underscore.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("$temp_"), std::string::npos) << name;
        EXPECT_EQ(name.find("_L.wav"), std::string::npos) << name;
        EXPECT_NE(name.front(), '.') << name;
    }
}

// --report after a run measures the six files and the source as the user gave
// it: the stereo file, or the two mono files.
TEST(Runner, ReportFollowsARunAsATableOrAsJson) {
    const struct {
        const char* name;
        const char* inputs;
        const char* format;
        bool json;
    } cases[] = {
        {"stereo, table", "--stereo in.wav", "", false},
        {"two mono files, JSON", "--fl l.wav --fr r.wav", " --json", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // All three inputs are made for either case. One second is long enough for a loudness
        // figure, which is measured over blocks of 400 ms; a take of a few samples would give
        // none.
        for (const auto& [name, channels] : {std::pair{"in.wav", "2"}, {"l.wav", "1"}, {"r.wav", "1"}}) {
            ASSERT_EQ(std::system(("sox -n -r 48000 -b 16 -c " + std::string(channels) + " '" + dir.file(name) +
                                   "' synth 1 sine 300 sine 700 vol 0.5")
                                      .c_str()),
                      0);
        }
        const Result r =
            runRunner(dir, std::string("--no-config -q ") + c.inputs + " -o movie.wav --sox sox --report" + c.format);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // With --json the log moves to the other stream, so the JSON must begin at the first
        // character and end with the last. Without it the table has to follow the log directly.
        if (c.json) {
            // Standard output holds the JSON alone; the log went to standard error.
            EXPECT_EQ(r.out.rfind("{\n  \"sampleRate\": 48000,", 0), 0u) << r.out;
            EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
            EXPECT_NE(r.out.find("\"file\": \"movie_SR.wav\""), std::string::npos) << r.out;
            // A null here would mean that the source was not measured, even though the run was
            // given one.
            EXPECT_EQ(r.out.find("\"sourceLoudnessLufs\": null"), std::string::npos) << r.out;
            EXPECT_NE(r.err.find("Starting\n"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.out.rfind("Starting\n", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("Finished\nChannel  Peak (dBFS)"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("not available"), std::string::npos) << r.out;
        }
        // The split halves are gone, and the report did not need them.
        EXPECT_FALSE(fs::exists(dir.file("in_L.wav")));
    }
}

TEST(Runner, ReportWithoutInputsMeasuresAnEarlierRunOrSaysWhyNot) {
    testing::TempDir dir;
    ASSERT_EQ(
        std::system(("sox -n -r 48000 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 1 sine 300 sine 700").c_str()), 0);
    // Leaves the six channel files that the two reports below measure. Without it they would fail
    // as the first row of `failures` does.
    ASSERT_EQ(runRunner(dir, "--no-config -q --stereo in.wav -o movie.wav --sox sox").status, 0);

    const Result table = runRunner(dir, "--no-config --report -o movie.wav");
    EXPECT_EQ(table.status, 0) << table.err;
    // No run takes place, so the table starts the output with no log in front of it.
    EXPECT_EQ(table.out.rfind("Channel  Peak (dBFS)", 0), 0u) << table.out;
    EXPECT_NE(table.out.find("No source given"), std::string::npos) << table.out;
    EXPECT_EQ(table.err, "");

    const Result json = runRunner(dir, "--no-config --report --json -o movie.wav");
    EXPECT_EQ(json.status, 0) << json.err;
    // The same missing source that the table puts into words.
    EXPECT_NE(json.out.find("\"sourceLoudnessLufs\": null"), std::string::npos) << json.out;

    // The first row names an output whose channel files do not exist, and FL is the first one
    // reported; the second gives no output path from which to derive their names.
    const struct {
        const char* arguments;
        const char* message;
    } failures[] = {
        {"--no-config --report -o other.wav", "wexlo-run: the report cannot be made: FL: "},
        {"--no-config --report", "wexlo-run: --report without an input needs the output path (-o)"},
    };
    for (const auto& f : failures) {
        const Result r = runRunner(dir, f.arguments);
        EXPECT_EQ(r.status, 1) << f.arguments;
        EXPECT_EQ(r.err.rfind(f.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "") << f.arguments;
    }
}

TEST(Runner, FailedChannelExitsOneAndSaysWhich) {
    testing::TempDir dir;
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    // `false` is a program that starts and ends with a failure. It therefore passes the check made
    // before the run and fails only when the low-pass of the LFE is worked out, which a missing
    // program would not reach.
    const Result r = runRunner(dir, "--no-config -q --fl l.wav --fr l.wav -o out.wav --sox false");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: The run did not complete: LFE"), std::string::npos) << r.err;
}

// The report measured while the run went on is dropped with a failed run.
TEST(Runner, FailedRunPrintsNoReport) {
    testing::TempDir dir;
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    const Result r = runRunner(dir, "--no-config -q --fl l.wav --fr l.wav -o out.wav --sox false --report --json");
    EXPECT_EQ(r.status, 1);
    // The log goes to standard error with --json, so any text here would be the report.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("report"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wexlo

#ifdef WEXLO_AC3_SWITCHES
namespace wexlo {
namespace {

// After a run without failures the chosen encoder writes the AC3 file; the
// second form also gets its channel list beside it.
TEST(Runner, EncodesWithEitherEncoderAfterASuccessfulRun) {
    struct Case {
        const char* option;
        const char* encoder;
        // Whether movie.mux is expected beside the AC3 file. The check compares with this value,
        // so the first encoder must leave no such file.
        bool writesList;
    };
    for (const Case& c : {Case{"--ac3-1", WEXLO_AC3_SWITCHES, false}, Case{"--ac3-2", WEXLO_AC3_MUX, true}}) {
        testing::TempDir dir;
        ASSERT_EQ(std::system(
                      ("sox -n -r 48000 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 0.2 sine 300 sine 700").c_str()),
                  0);
        // Wrapped in a std::string to compare the text; == on two const char* would compare
        // addresses.
        const std::string encode = std::string(c.option) == "--ac3-1" ? "1" : "2";
        const Result r = runRunner(dir, std::string("--no-config -q --stereo in.wav -o movie.wav --sox sox ") +
                                            c.option + " '" + c.encoder + "' --encode " + encode);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // file_size throws when the file is missing, so this fails for an absent file as well as
        // for an empty one.
        EXPECT_GT(fs::file_size(dir.file("movie.ac3")), 0u) << c.encoder;
        EXPECT_EQ(fs::exists(dir.file("movie.mux")), c.writesList) << c.encoder;
    }
}

// The AC3 values reach the encoder's command line from the options; a bad value
// from a project file stops the job before the run.
TEST(Runner, Ac3ValuesReachTheEncoderAndBadOnesStopBeforeTheRun) {
    testing::TempDir dir;
    ASSERT_EQ(
        std::system(("sox -n -r 48000 -b 16 -c 2 '" + dir.file("in.wav") + "' synth 0.2 sine 300 sine 700").c_str()),
        0);
    const std::string common = "--no-config -q --stereo in.wav -o movie.wav --sox sox --ac3-1 '" WEXLO_AC3_SWITCHES "'";
    const Result r = runRunner(dir, common + " --ac3-bitrate 640 --dialnorm -27 --encode 1");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Both values appear in the command line that the log shows, the bit rate after /b and the
    // normalisation after /dn.
    EXPECT_NE(r.out.find("/o\"movie.ac3\" /b640 /dn-27\n"), std::string::npos) << r.out;
    // 640 kb/s for the whole 0.2 s: about 16 kB, where 448 kb/s would give about 11.
    EXPECT_GT(fs::file_size(dir.file("movie.ac3")), 15000u);
    fs::remove(dir.file("movie.ac3"));

    // The value has to come from a project file: given as an option, it would be refused while the
    // command line is read and this check never reached. 512 alone is a valid rate; the k is what
    // spoils it.
    std::ofstream(dir.file("p.wxl")) << "h\n\n\n\n\nh\n\n\n\n\n\n\n\n\n\n\n512k\n\n";
    const Result bad = runRunner(dir, common + " --project p.wxl --encode 1");
    EXPECT_EQ(bad.status, 2);
    // No option name stands in front of the message, unlike in the parser's errors, because the
    // value was not given by an option.
    EXPECT_EQ(bad.err,
              "Error: the AC3 bit rate \"512k\" is not one an AC3 stream can carry (kb/s: 32, 40, 48, 56, "
              "64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640)\n");
    EXPECT_EQ(bad.out, "");  // the run did not start
}

TEST(Runner, FailingEncoderExitsOne) {
    testing::TempDir dir;
    // AC3 knows 32, 44.1 and 48 kHz only. The channel files can still be made at 22050 Hz, so the
    // failure comes from the encoder and not from the run before it.
    testing::writePcm(dir.file("l.wav"), 1, 22050, 16, {100, 200});
    // 22050 Hz cannot be carried by AC3: the encoder refuses, and the runner says so.
    const Result r = runRunner(
        dir, "--no-config -q --fl l.wav --fr l.wav -o movie.wav --sox sox --ac3-1 '" WEXLO_AC3_SWITCHES "' --encode 1");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("ended with exit status"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace wexlo
#endif
