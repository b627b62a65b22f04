// What wexlo-run refuses before it writes anything: faulty formulas, programs
// it cannot start, and an output file name given to several inputs. Also
// where it takes its settings from without --no-config.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using Result = testing::RunnerResult;

// A folder with a short stereo take in it.
struct Take {
    // Declared first, so the folder already exists when the constructor's body writes into it.
    testing::TempDir dir;
    // Eight values over two channels make four frames at 8000 Hz: enough for a run, and quick to
    // process.
    Take() { testing::writePcm(dir.file("in.wav"), 2, 8000, 16, {100, -100, 200, -200, 300, -300, 400, -400}); }
};

// Lists one level only, folders included. Directory iteration promises no order, so the names are
// sorted to let a test compare the whole list with ==.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a folder holds after a refused run: the take and the two files of captured output. Keep it
// sorted, since it is compared with the sorted list of namesIn.
const std::vector<std::string> kOnlyTheTake{"in.wav", "stderr.txt", "stdout.txt"};

// Runs wexlo-run with its settings searched in a folder of the test's own, so
// that the user's settings file never takes part; `environment` comes first
// on the command line ("PATH=... ").
Result run(const testing::TempDir& dir, const std::string& arguments, const std::string& environment = "") {
    // The pieces are joined as they stand: `environment` has to end with a blank, and `arguments`
    // reaches the shell unchanged, so each test does its own quoting. The xdg folder is not
    // created here; a test that wants a user's settings file makes it first.
    return testing::shellIn(
        dir, "XDG_CONFIG_HOME='" + dir.file("xdg") + "' " + environment + "'" WEXLO_RUN_PATH "' " + arguments);
}

// Positions in the messages count from 1: in FL*0,5 the number starts at the fourth character, and
// in (FR-FL)^1,5 at the ninth.
TEST(RunnerChecks, FaultyFormulaIsRefusedBeforeAnyChannel) {
    const struct {
        const char* name;
        const char* option;
        // The whole of standard error, final newline included. The last row expects two lines, FL'
        // before SL', so checking has to go on after the first fault.
        const char* error;
    } rows[] = {
        {"CommaInAFactor", "--formula-sl 'FL*0,5'",
         "Error: the formula of SL' \"FL*0,5\": The number \"0,5\" at position 4 is not read whole: write decimals "
         "with a full stop, as in 0.5\n"},
        {"CommaInADelay", "--formula-sr '(FR-FL)^1,5'",
         "Error: the formula of SR' \"(FR-FL)^1,5\": The number \"1,5\" at position 9 is not read whole: write "
         "decimals with a full stop, as in 1.5\n"},
        // The sixth channel: five files used to be made before it failed.
        {"MissingOperand", "--formula-sr 'FR-'",
         "Error: the formula of SR' \"FR-\": The operator - has nothing to work on\n"},
        {"Unclosed", "--formula-fc '(FL+FR'",
         "Error: the formula of FC' \"(FL+FR\": Unclosed parenthesis at position 1\n"},
        {"EveryFaultIsTold", "--formula-fl 'FL+ FR' --formula-sl 'XY'",
         "Error: the formula of FL' \"FL+ FR\": Unexpected blank at position 4: operators are + - * ~ ^ @ &\n"
         "Error: the formula of SL' \"XY\": \"XY\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', "
         "SR', CE, DL, DR, AL, AR, LO)\n"},
    };
    for (const auto& row : rows) {
        // A fresh folder for each row, so that a file left by one row cannot show up in the
        // listing of the next.
        Take take;
        const Result r =
            run(take.dir, std::string("--no-config -q --sox sox --stereo in.wav -o movie.wav ") + row.option);
        // Faulty formulas end with 2; a program that cannot be started ends with 1 in the tests
        // further down.
        EXPECT_EQ(r.status, 2) << row.name;
        EXPECT_EQ(r.err, row.error) << row.name;
        EXPECT_EQ(r.out, "") << row.name;  // not even "Starting"
        // Comparing the full listing catches any new file, whatever its name, where a check for
        // movie_FL.wav would miss temporary files.
        EXPECT_EQ(namesIn(take.dir.path()), kOnlyTheTake) << row.name;
    }
}

// Two inputs share one faulty formula, and the exact comparison of standard error allows the
// message once only: a check made again for each input would print it twice.
TEST(RunnerChecks, FaultyFormulaFromTheSettingsFileIsRefusedOnceForABatch) {
    Take take;
    testing::writePcm(take.dir.file("two.wav"), 2, 8000, 16, {1, 2, 3, 4});
    testing::writeText(take.dir.file("config.ini"), "h\n\n\n\n\nh\nFL*0,7\n\n\n\n\n\n\n\n\nsox\n");
    const Result r = run(take.dir, "-q -o out/ in.wav two.wav");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "Error: the formula of FL' \"FL*0,7\": The number \"0,7\" at position 4 is not read whole: "
              "write decimals with a full stop, as in 0.7\n");
    // The output folder itself must not appear, so the formulas have to be checked before it is
    // created.
    EXPECT_FALSE(fs::exists(take.dir.file("out")));
}

// Three ways for SoX to be missing, each with its own wording: an empty path, a bare name looked
// up on PATH, and a name with a slash, which is checked as a file. The default LFE' formula uses
// the low-pass, so LFE' is the channel named. In the last row LFE' has no ~ while SL' has one, and
// the message moves to SL'.
TEST(RunnerChecks, MissingSoxIsToldBeforeTheFirstChannel) {
    const struct {
        const char* name;
        // A std::string, unlike the field in the other tables, because it is appended straight to
        // a string literal below.
        std::string arguments;
        const char* error;
    } rows[] = {
        {"NotSet", "--sox ''",
         "Error: Cannot start SoX for the low-pass (~) of LFE': no path is set; give --sox PATH\n"},
        {"NotOnPath", "--sox sox-that-is-not-there",
         "Error: Cannot start SoX for the low-pass (~) of LFE': no program \"sox-that-is-not-there\" on PATH; give "
         "--sox PATH\n"},
        {"NoSuchFile", "--sox ./bin/sox",
         "Error: Cannot start SoX for the low-pass (~) of LFE': ./bin/sox does not exist; give --sox PATH\n"},
        {"OnlyTheFormulasCount", "--sox '' --formula-lfe \"FC'*0.5\" --formula-sl \"FC'~80\"",
         "Error: Cannot start SoX for the low-pass (~) of SL': no path is set; give --sox PATH\n"},
    };
    for (const auto& row : rows) {
        Take take;
        const Result r = run(take.dir, "--no-config -q --stereo in.wav -o movie.wav " + row.arguments);
        EXPECT_EQ(r.status, 1) << row.name;
        EXPECT_EQ(r.err, row.error) << row.name;
        EXPECT_EQ(r.out, "") << row.name;
        EXPECT_EQ(namesIn(take.dir.path()), kOnlyTheTake) << row.name;
    }
}

// The counterpart of the test above: with the same empty SoX path, replacing the LFE' formula by
// one without ~ is enough for the run to succeed.
TEST(RunnerChecks, WithoutALowPassNoSoxIsNeeded) {
    Take take;
    const Result r = run(take.dir, "--no-config -q --stereo in.wav -o movie.wav --sox '' --formula-lfe \"FC'*0.5\"");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(take.dir.file("movie_LFE.wav")));
}

TEST(RunnerChecks, MissingEncoderIsToldBeforeTheRun) {
    Take take;
    // The SoX given here can be started, so the encoder alone is at fault. It would be needed only
    // after the channels, yet the unchanged folder shows that it is looked for first.
    const Result r = run(take.dir, "--no-config -q --stereo in.wav -o movie.wav --sox sox --ac3-2 ./none --encode 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Cannot start the second AC3 encoder: ./none does not exist; give --ac3-2 PATH\n");
    EXPECT_EQ(namesIn(take.dir.path()), kOnlyTheTake);
}

// Without --sox and without a settings file the run starts as the window does
// on a first start: SoX is the one on PATH.
TEST(RunnerSettings, AFirstStartFindsSoxOnPath) {
    Take take;
    const Result r = run(take.dir, "-q --stereo in.wav -o movie.wav");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The LFE file is the one to open, as its default formula has the low-pass and so needs SoX.
    EXPECT_EQ(testing::readPcm(take.dir.file("movie_LFE.wav")).channels, 1);
}

TEST(RunnerSettings, NoSoxOnPathIsToldBeforeTheFirstChannel) {
    Take take;
    fs::create_directories(take.dir.file("empty"));
    // PATH leads to a folder without programs. The search then leaves the SoX path empty, which
    // gives the message for no path set and not the one for a name missing on PATH.
    const Result r = run(take.dir, "-q --stereo in.wav -o movie.wav", "PATH='" + take.dir.file("empty") + "' ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Cannot start SoX for the low-pass (~) of LFE': no path is set; give --sox PATH\n");
    EXPECT_EQ(namesIn(take.dir.path()), (std::vector<std::string>{"empty", "in.wav", "stderr.txt", "stdout.txt"}));
}

// Without PATH the program is started from the folders posix_spawnp then
// searches, so the check must look there too.
TEST(RunnerSettings, WithoutPathSoxIsLookedForWhereItWouldBeStarted) {
    if (!fs::exists("/usr/bin/sox") && !fs::exists("/bin/sox")) GTEST_SKIP() << "sox is not in /bin or /usr/bin";
    Take take;
    // An assignment in front of the command can only set a variable, so `run` cannot serve here:
    // env -u takes PATH away altogether, which differs from an empty one.
    const Result r = testing::shellIn(take.dir, "env -u PATH XDG_CONFIG_HOME='" + take.dir.file("xdg") +
                                                    "' '" WEXLO_RUN_PATH "' -q --stereo in.wav -o movie.wav");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(take.dir.file("movie_LFE.wav")));
}

// Three sources give FC three different formulas, so the log tells which was read: FL+FL from the
// user's file, FL-FR from ./config.ini and FL+FR from the defaults.
TEST(RunnerSettings, TheUsersSettingsFileIsRead) {
    Take take;
    fs::create_directories(take.dir.file("xdg/wexlo"));
    // FC is FL+FL, the LFE is not made, and SoX is a program that is not there.
    testing::writeText(take.dir.file("xdg/wexlo/config.ini"),
                       "h\n\n\n\n\nh\nFL\nFR\nFL+FL\n\nFL\nFR\n\n\n\nsox-that-is-not-there\n");
    // Succeeds although the SoX named cannot be found, because the empty LFE formula leaves no
    // low-pass to run.
    const Result r = run(take.dir, "-q --stereo in.wav -o movie.wav");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Polish Notation  [C] = FL FL  +"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(take.dir.file("movie_LFE.wav")));

    // ./config.ini comes before the user's file; --no-config reads neither.
    testing::writeText(take.dir.file("config.ini"), "h\n\n\n\n\nh\nFL\nFR\nFL-FR\n\nFL\nFR\n\n\n\n\n");
    EXPECT_NE(run(take.dir, "-q --stereo in.wav -o movie.wav").out.find("Polish Notation  [C] = FL FR  -"),
              std::string::npos);
    EXPECT_NE(run(take.dir, "--no-config -q --stereo in.wav -o movie.wav").out.find("[C] = FL FR  +"),
              std::string::npos);
}

TEST(RunnerSettings, AnUnreadableSettingsFileStopsTheRun) {
    Take take;
    fs::create_directories(take.dir.file("config.ini"));  // a folder is no settings file to read
    fs::create_directories(take.dir.file("xdg/wexlo"));
    // A regular file that opens and then fails to read, whoever runs the test.
    fs::create_symlink("/proc/self/mem", take.dir.file("xdg/wexlo/config.ini"));
    // Reading /proc/self/mem from its start fails because nothing is mapped at address 0. Taking
    // away read permission would not do, as root reads the file all the same.
    const Result r = run(take.dir, "-q --stereo in.wav -o movie.wav");
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can match at the very start only, so this tests a prefix.
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    // The user's file being named shows that the search went past the folder called config.ini.
    EXPECT_NE(r.err.find("xdg/wexlo/config.ini"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The advice depends on the inputs: two files are put into a ready command line, three get the
// placeholder FILE, and a folder gets the batch form only. Mix.WAV shows that the extension counts
// in capitals too.
TEST(RunnerChecks, AnOutputFileForSeveralInputsIsAUsageError) {
    const struct {
        const char* name;
        const char* arguments;
        const char* error;
    } rows[] = {
        {"TwoFiles", "-o mix.wav in.wav two.wav",
         "wexlo-run: -o mix.wav names one file, but 2 inputs are given: two mono files are --fl in.wav --fr two.wav "
         "-o mix.wav; a batch writes into a folder: -o FOLDER/\n"},
        {"ThreeFiles", "-o Mix.WAV in.wav two.wav in.wav",
         "wexlo-run: -o Mix.WAV names one file, but 3 inputs are given: two mono files are --fl FILE --fr FILE -o "
         "Mix.WAV; a batch writes into a folder: -o FOLDER/\n"},
        // The names in the suggested command line are quoted for the shell.
        {"NamesToQuote", "-o mix.wav 'my take.wav' \"it's.wav\"",
         "wexlo-run: -o mix.wav names one file, but 2 inputs are given: two mono files are --fl 'my take.wav' --fr "
         "'it'\\''s.wav' -o mix.wav; a batch writes into a folder: -o FOLDER/\n"},
        {"AFolder", "-o mix.wav takes",
         "wexlo-run: -o mix.wav names one file, but takes is a folder: a batch writes into a folder: -o FOLDER/\n"},
    };
    for (const auto& row : rows) {
        // The files of the NamesToQuote row are not made: the command line is refused from the
        // names alone. The folder `takes` has to exist, since its row depends on its being
        // recognised as one.
        Take take;
        testing::writePcm(take.dir.file("two.wav"), 2, 8000, 16, {1, 2, 3, 4});
        fs::create_directories(take.dir.file("takes"));
        testing::writePcm(take.dir.file("takes/a.wav"), 2, 8000, 16, {1, 2, 3, 4});
        const Result r = run(take.dir, std::string("--no-config -q --sox sox ") + row.arguments);
        EXPECT_EQ(r.status, 2) << row.name;
        EXPECT_EQ(r.err, row.error) << row.name;
        EXPECT_FALSE(fs::exists(take.dir.file("mix.wav"))) << row.name;
        EXPECT_FALSE(fs::exists(take.dir.file("Mix.WAV"))) << row.name;
    }
}

}  // namespace
}  // namespace wexlo
