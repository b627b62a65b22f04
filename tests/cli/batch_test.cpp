// wexlo-run with FILE arguments: the real program, on real inputs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

// Each suffix goes between an output's stem and .wav, so a with _LFE gives out/a_LFE.wav.
// sameChannel picks its looser comparison by the text _LFE, so the spelling has to match in both
// places.
const char* const kTags[] = {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"};

// The same channel file: SoX dithers LFE afresh on every run, so that one
// is compared by its length.
bool sameChannel(const std::string& a, const std::string& b, const char* tag) {
    // The tag is turned into a string below so that its text is compared, not its pointer. An
    // empty first file never counts as equal, so a pair of empty files fails the test instead of
    // passing it.
    const std::string x = contentsOf(a);
    const std::string y = contentsOf(b);
    return !x.empty() && (std::string(tag) == "_LFE" ? x.size() == y.size() : x == y);
}

using Result = testing::RunnerResult;

// Both options go in front of what the test passes, so each test here that uses this helper runs
// with the same SoX and without a settings file. Relative paths in the arguments are names inside
// the test's folder.
Result run(const testing::TempDir& dir, const std::string& arguments) {
    return testing::runProgramIn(dir, WEXLO_RUN_PATH, "--no-config --sox sox " + arguments);
}

// A stereo input whose two channels differ from every other input's.
void makeInput(const testing::TempDir& dir, const std::string& name, int tone, double seconds = 0.5) {
    // SoX does not create folders, so a name such as in/a.wav needs its parent made first.
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    // The left channel gets the tone and the right one twice the tone plus 50: 200 gives 200 Hz
    // and 450 Hz, 300 gives 300 Hz and 650 Hz. Channels swapped or taken from another input would
    // therefore show up in a comparison.
    const std::string command = "sox -n -r 44100 -b 16 -c 2 '" + dir.file(name) + "' synth " + std::to_string(seconds) +
                                " sine " + std::to_string(tone) + " sine " + std::to_string(tone * 2 + 50) +
                                " 2>/dev/null";
    // A fatal assertion leaves only this helper. The calling test is marked as failed but goes on
    // with its next line.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Trailing newlines are skipped first, then the newline before the last text is searched
// backwards. For "a\nbc\n" the end is 3 and the start 1, so two characters from index 2 are taken:
// "bc". With no earlier newline the line begins at 0, and empty text gives an empty string.
std::string lastLine(const std::string& text) {
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Every channel of every input, made side by side with -j, equals the channel
// a single run of that input makes alone: no run touched another's files.
TEST(Batch, EachInputMakesItsOwnSixChannelsAndLogAsASingleRunWould) {
    testing::TempDir dir;
    const std::vector<std::string> names{"in/a.wav", "in/b.wav", "in/c.wav", "in/d.wav", "more/e.wav"};
    // The five inputs get left tones of 200, 300, 400, 500 and 600 Hz, so no two of them can
    // produce the same channel files.
    for (std::size_t i = 0; i < names.size(); ++i) makeInput(dir, names[i], 200 + 100 * static_cast<int>(i));
    const auto inputsBefore = fs::file_size(dir.file("in/a.wav"));

    // More inputs than cores (and than -j): the folder and a file.
    const Result batch = run(dir, "-j 3 -o out in more/e.wav");
    ASSERT_EQ(batch.status, 0) << batch.out << batch.err;

    // The single runs get a folder that exists already, while out/ is left for the batch to make.
    fs::create_directory(dir.file("single"));
    for (const std::string& input : names) {
        const std::string name = fs::path(input).stem().string();
        // The same stem is used in single/ as in out/, so the two sets of files differ only in
        // their folder and can be compared name by name.
        const Result single = run(dir, "-q --stereo " + input + " -o single/" + name + ".wav");
        ASSERT_EQ(single.status, 0) << single.out << single.err;
        for (const char* tag : kTags) {
            EXPECT_TRUE(
                sameChannel(dir.file("out/" + name + tag + ".wav"), dir.file("single/" + name + tag + ".wav"), tag))
                << name << tag;
        }
        const std::string log = contentsOf(dir.file("out/" + name + ".log"));
        // rfind with position 0 can match only at the very start, so this tests a prefix: the log
        // has to open with its own input's path, which catches a log written for the wrong input.
        EXPECT_EQ(log.rfind("Input: " + input + "\nStarting\n", 0), 0u) << log;
        EXPECT_EQ(lastLine(log), "Result: succeeded") << log;
        EXPECT_NE(log.find("\nFinished\n"), std::string::npos) << log;
    }
    // Nothing but the outputs in the folder (six channels, the log and the
    // record of what they were made from), nothing new beside the inputs.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 5 * 8);
    // in/ holds a, b, c and d, while e.wav lies in more/. A fifth entry would be a working file
    // left beside an input.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("in")), fs::directory_iterator()), 4);
    EXPECT_EQ(fs::file_size(dir.file("in/a.wav")), inputsBefore);
    EXPECT_NE(batch.out.find("5 succeeded, 0 failed"), std::string::npos) << batch.out;
}

TEST(Batch, ASecondRunSkipsWhatIsMadeAndRedoesWhatChangedOrForce) {
    testing::TempDir dir;
    makeInput(dir, "a.wav", 300);
    makeInput(dir, "b.wav", 400);
    ASSERT_EQ(run(dir, "-o out/ a.wav b.wav").status, 0);
    // The write time of one channel file shows whether the second run really left it alone, which
    // the printed summary could not prove by itself.
    const auto madeAt = fs::last_write_time(dir.file("out/a_FC.wav"));

    Result again = run(dir, "-o out/ a.wav b.wav");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("0 succeeded, 0 failed, 2 skipped"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(dir.file("out/a_FC.wav")), madeAt);

    // An input changed since, and a log that does not end in success (an interrupted run).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Only the time of a.wav changes, its samples stay as they were. The pause before it keeps the
    // new time apart from the times of the files just made.
    fs::last_write_time(dir.file("a.wav"), fs::file_time_type::clock::now());
    const std::string log = contentsOf(dir.file("out/b.log"));
    // The log of b is cut just before its result line while b.wav stays untouched. The next run
    // thus has one reason for each input, and a count of 2 needs both: if only one were noticed,
    // the other would be reported as skipped.
    testing::writeText(dir.file("out/b.log"), log.substr(0, log.find("Result:")));
    again = run(dir, "-o out/ a.wav b.wav");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("2 succeeded, 0 failed"), std::string::npos) << again.out;

    // Both inputs were made a moment ago and nothing has changed since, the state in which the
    // second run above skipped them. Only --force can make the count 2 here.
    again = run(dir, "--force -o out/ a.wav b.wav");
    EXPECT_NE(again.out.find("2 succeeded, 0 failed"), std::string::npos) << again.out;
}

TEST(Batch, AFailingInputAmongGoodOnesExitsOneAndTheOthersAreMade) {
    testing::TempDir dir;
    makeInput(dir, "in/a.wav", 300);
    // The text begins with the same four letters as a WAV file, but no valid header follows, so
    // the failure comes from reading the content and not from a missing file.
    testing::writeText(dir.file("in/broken.wav"), "RIFF, but not really");
    makeInput(dir, "in/c.wav", 500);
    const Result r = run(dir, "--json -o out in");
    // One failure is enough for exit status 1, although two of the three inputs succeed.
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* name : {"a", "c"}) {
        for (const char* tag : kTags) EXPECT_TRUE(fs::exists(dir.file(std::string("out/") + name + tag + ".wav")));
    }
    EXPECT_EQ(lastLine(contentsOf(dir.file("out/broken.log"))), "Result: failed (exit status 1)");
    EXPECT_NE(r.out.find("\"succeeded\":2,\"failed\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"input\":\"in/broken.wav\",\"name\":\"broken\",\"result\":\"failed\""), std::string::npos)
        << r.out;
    // Refused before its first channel: no channel was attempted, and the log says why.
    EXPECT_NE(r.out.find("\"failedChannels\":[],\"log\":\"out/broken.log\""), std::string::npos) << r.out;
    // The newline belongs to the searched text, so the reason has to end its line in the log.
    EXPECT_NE(contentsOf(dir.file("out/broken.log")).find("broken.wav: Couldn't find RIFF, WAVE, or fmt\n"),
              std::string::npos);
}

TEST(Batch, VerboseMarksEveryWholeLineWithItsInput) {
    testing::TempDir dir;
    makeInput(dir, "a.wav", 300);
    makeInput(dir, "b.wav", 400);
    // With two jobs both runs print at the same time. A line torn apart or mixed with another
    // would lack its mark or upset the count at the end.
    const Result r = run(dir, "--verbose -j 2 -o out/ a.wav b.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t marked = 0;
    std::size_t at = 0;
    while (at < r.out.size()) {
        const std::size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        // The summary is the first line that starts with "file " and carries no mark, so counting
        // stops there.
        if (line.rfind("file ", 0) == 0) break;  // the summary
        ++marked;
        EXPECT_TRUE(line.rfind("[a] ", 0) == 0 || line.rfind("[b] ", 0) == 0) << line;
    }
    // Every line of both logs but the batch's own first and last.
    const std::string log = contentsOf(dir.file("out/a.log")) + contentsOf(dir.file("out/b.log"));
    // Each log has two lines that are not echoed, the Input line and the Result line, which makes
    // four for two logs. Logs of 40 and 42 lines would need 78 marked lines.
    EXPECT_EQ(marked, static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) - 4);
}

TEST(Batch, OneFileIntoAWavFileIsTheStereoRun) {
    testing::TempDir dir;
    makeInput(dir, "a.wav", 300);
    fs::create_directory(dir.file("one"));
    fs::create_directory(dir.file("two"));
    const Result positional = run(dir, "-o one/movie.wav a.wav");
    const Result stereo = run(dir, "--stereo a.wav -o two/movie.wav");
    EXPECT_EQ(positional.status, 0) << positional.err;
    std::string expected = stereo.out;
    // The replacement is as long as what it replaces and does not contain the searched text, so
    // searching again from the same position always moves on.
    for (std::size_t at = expected.find("two/"); at != std::string::npos; at = expected.find("two/", at)) {
        expected.replace(at, 4, "one/");
    }
    // Each run names its own private folder.
    const auto privateFoldersBlanked = [](std::string log) {
        // The searched text is eight characters long, so at + 8 is where the varying part begins,
        // and it ends before the next slash. "/.wexlo-ab12/x" becomes "/.wexlo-XXXXXX/x", whatever
        // the length of that part.
        for (std::size_t at = log.find("/.wexlo-"); at != std::string::npos; at = log.find("/.wexlo-", at + 1)) {
            log.replace(at + 8, log.find('/', at + 8) - (at + 8), "XXXXXX");
        }
        return log;
    };
    EXPECT_EQ(privateFoldersBlanked(positional.out), privateFoldersBlanked(expected));
    // A log file beside the outputs belongs to a batch. This form has to behave as a stereo run
    // and leave none.
    EXPECT_FALSE(fs::exists(dir.file("one/movie.log")));
    for (const char* tag : kTags) {
        EXPECT_TRUE(sameChannel(dir.file(std::string("one/movie") + tag + ".wav"),
                                dir.file(std::string("two/movie") + tag + ".wav"), tag))
            << tag;
    }
}

TEST(Batch, UsageErrorsExitTwoAndWriteNothing) {
    testing::TempDir dir;
    makeInput(dir, "a/take.wav", 300);
    makeInput(dir, "b/take.wav", 400);
    testing::writeText(dir.file("file.txt"), "x");
    // Each row pairs the arguments with a part of the expected message. In the first row both
    // inputs have the stem take, so their channel files would have the same names in out/.
    const std::pair<const char*, const char*> cases[] = {
        {"-o out a/take.wav b/take.wav", "a/take.wav and b/take.wav would both write out/take_*.wav"},
        {"-o file.txt/ a/take.wav", "file.txt is a file"},
        {"-o out/ missing.wav", "missing.wav was not found"},
        {"a/take.wav b/take.wav", "FILE arguments need -o FOLDER"},
        {"-o out/ --stereo a/take.wav b/take.wav", "FILE arguments and --stereo exclude each other"},
        {"-j 0 -o out/ a/take.wav", "--jobs takes a number from 1 to 1024, not 0"},
        {"-j 2 -o x.wav a/take.wav", "-o must name a folder"},
        {"--force -o out/", "need FILE arguments"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result r = run(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find(message), std::string::npos) << arguments << ": " << r.err;
        // The folder is shared by all rows, so out/ must still be absent after rows whose -o value
        // is fine by itself and whose error lies elsewhere.
        EXPECT_FALSE(fs::exists(dir.file("out"))) << arguments;
    }
}

// Ctrl-C stops the runs; the same command afterwards finishes the batch.
TEST(Batch, AnInterruptedBatchStopsAndCanBeRunAgain) {
    testing::TempDir dir;
    // A minute of sound per input keeps the first run busy long enough for the signal to reach it
    // midway.
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) makeInput(dir, name, 300, 60.0);
    // exec replaces the shell with wexlo-run under the same process id, so the signal sent to pid
    // reaches the program and not a shell waiting for it.
    const std::string command = "cd '" + dir.path().string() +
                                "' && exec '" WEXLO_RUN_PATH
                                "' --no-config --sox sox -j 1 -o out/ a.wav b.wav c.wav >stdout.txt 2>stderr.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if the shell could not be started. _exit keeps the child from running the
        // test program's own exit handlers.
        _exit(127);
    }
    // Once the first run has begun: its first line is in the log (the run
    // prints it after it has set up its own handling of Ctrl-C).
    for (int i = 0; i < 1000 && contentsOf(dir.file("out/a.log")).find("\nStarting\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(contentsOf(dir.file("out/a.log")).find("\nStarting\n"), std::string::npos);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and exit by itself. Being killed by it would fail here,
    // before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 plus SIGINT, which is 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(lastLine(contentsOf(dir.file("out/a.log"))), "Result: interrupted");
    // With one job b cannot have begun while a was running, so it has no log, and the summary
    // counts b and c as not run.
    EXPECT_FALSE(fs::exists(dir.file("out/b.log")));
    EXPECT_NE(contentsOf(dir.file("stdout.txt")).find("0 succeeded, 0 failed, 1 interrupted, 2 not run"),
              std::string::npos)
        << contentsOf(dir.file("stdout.txt"));
    EXPECT_FALSE(fs::exists(dir.file("out/.wexlo-a")));

    // The log of a ends in "interrupted", so a is not taken as made. All three inputs are
    // processed, none skipped.
    const Result again = run(dir, "-j 1 -o out/ a.wav b.wav c.wav");
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("3 succeeded, 0 failed"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace wexlo
