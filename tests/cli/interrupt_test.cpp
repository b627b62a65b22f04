// wexlo-run as people break it: signals in the middle of a long run, a reader
// that goes away, two runs into one folder at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A started wexlo-run in `folder`, its standard output going to `out` (a file
// name in the folder) or to a pipe whose read end is `pipeRead`.
struct Runner {
    // Stays -1 when start could not create its pipe.
    pid_t pid = -1;
    // Open only when start was asked for a pipe, and then the caller has to close it.
    int pipeRead = -1;
};

// Forks and returns at once without waiting, so a test can signal the run or start another beside
// it. Each started run is later handed to finish, which collects its exit status.
Runner start(const testing::TempDir& folder, std::vector<std::string> arguments, bool pipeOut = false) {
    int pipeEnds[2] = {-1, -1};
    if (pipeOut && ::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Changed in the child only: the test process keeps its own working folder, and several
        // runs can each have a different one.
        if (::chdir(folder.path().c_str()) != 0) _exit(127);
        // Append mode adds to what an earlier run in the same folder wrote. A test that wants only
        // the latest output has to remove stdout.txt between runs.
        const int out = pipeOut ? pipeEnds[1] : ::open("stdout.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // If the child kept this read end, the pipe would still have a reader after the test
        // closes its own, and the run would never notice that its reader is gone.
        if (pipeOut) ::close(pipeEnds[0]);
        // The entries point into the argument strings, which are this function's own copy and stay
        // alive until execv takes over. The first entry is the program's path, as is usual.
        std::vector<char*> argv{const_cast<char*>(WEXLO_RUN_PATH)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(WEXLO_RUN_PATH, argv.data());
        _exit(127);
    }
    // The parent must give up its write end, otherwise reading from the pipe would never report
    // the end of the output, even after the run has exited.
    if (pipeOut) ::close(pipeEnds[1]);
    return {pid, pipeOut ? pipeEnds[0] : -1};
}

// The exit status (128 + signal when it died of one), or -1 when it did not end within 30 s.
int finish(const Runner& runner) {
    // 3000 rounds of 10 ms make the 30 seconds. A hanging run thus fails its test instead of
    // blocking the whole program.
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child is still running, so only its own process
        // id means that status has been filled in.
        if (::waitpid(runner.pid, &status, WNOHANG) == runner.pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(runner.pid, SIGKILL);
    ::waitpid(runner.pid, nullptr, 0);
    // The run has been killed and collected by now, so it cannot disturb later tests. No real exit
    // status is negative, so -1 fails every comparison made with it.
    return -1;
}

// -R makes SoX repeat its random numbers, so the same call in two folders gives the same file,
// even with noise among the tones. The comparison of separate and simultaneous runs rests on this.
void makeStereo(const testing::TempDir& dir, const std::string& name, const char* seconds, const char* tones) {
    const std::string command =
        "sox -R -n -r 44100 -b 16 -c 2 '" + dir.file(name) + "' synth " + seconds + " " + tones + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// A SoX that gives itself away and then waits, so a signal can land while the run waits for it.
std::string slowSox(const testing::TempDir& dir) {
    const std::string path = dir.file("slow-sox.sh");
    // The marker is placed beside the script and not in the run's working folder, so a test knows
    // where to look. The stream is a temporary that closes at the end of this statement; the
    // script has to be complete and closed before anything executes it.
    std::ofstream(path) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/sox-started\"\nsleep 30\nexec sox -R \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Passes everything on to SoX with -R added. Its dither then repeats from run to run, which lets
// the LFE file be compared byte for byte like the other channels.
std::string plainSox(const testing::TempDir& dir) {
    const std::string path = dir.file("sox-r.sh");
    std::ofstream(path) << "#!/bin/sh\nexec sox -R \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and the tests compare this list with lists written
    // in sorted order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

// Ctrl-C, SIGTERM and SIGHUP at several points of a long run: the run ends
// with 128 + the signal and one line, and leaves only the input, its own
// helper files and channel files that are complete.
TEST(Interrupts, LeaveOnlyTheInputAndFinishedChannelFiles) {
    struct Point {
        const char* name;
        int signal;
        std::chrono::milliseconds after;  // since the start; 0: once SoX has started
    };
    const Point points[] = {
        {"SIGINT while splitting", SIGINT, 20ms}, {"SIGTERM in the first channels", SIGTERM, 120ms},
        {"SIGHUP further on", SIGHUP, 250ms},     {"SIGINT while SoX runs", SIGINT, 0ms},
        {"SIGTERM while SoX runs", SIGTERM, 0ms},
    };
    testing::TempDir dir;
    fs::create_directory(dir.file("out"));
    makeStereo(dir, "in.wav", "30", "sine 300 sine 700");
    const std::string sox = slowSox(dir);
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        // A marker left from the point before would end the wait below at once, before this run's
        // SoX has started.
        fs::remove(dir.file("sox-started"));
        const Runner runner =
            start(dir, {"--no-config", "-q", "--stereo", "in.wav", "-o", "out/movie.wav", "--sox", sox});
        if (point.after.count() == 0) {
            for (int i = 0; i < 3000 && !fs::exists(dir.file("sox-started")); ++i) std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(fs::exists(dir.file("sox-started")));
        } else {
            // Counted from the run's first line: the signal handlers are in place by then.
            for (int i = 0; i < 3000 && testing::contentsOf(dir.file("stdout.txt")).empty(); ++i) {
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(point.after);
        }
        ::kill(runner.pid, point.signal);
        const int status = finish(runner);
        // 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(status, 128 + point.signal);

        std::vector<std::string> left = namesIn(dir.path());
        std::vector<std::string> leftInOut = namesIn(dir.file("out"));
        RecordProperty(point.name, joined(left) + "| out/ " + joined(leftInOut));
        const std::vector<std::string> expectedHere{"in.wav",      "out",        "slow-sox.sh",
                                                    "sox-started", "stderr.txt", "stdout.txt"};
        // Checked as a subset, because a run stopped early may never have started SoX and then
        // leaves no marker.
        for (const std::string& name : left) {
            EXPECT_NE(std::find(expectedHere.begin(), expectedHere.end(), name), expectedHere.end())
                << name << " was left: " << joined(left);
        }
        for (const std::string& name : leftInOut) {
            // "movie_" and ".wav" take ten characters together, so a longer name has a channel
            // between them.
            const bool channel = name.rfind("movie_", 0) == 0 && name.size() > 10 && name.ends_with(".wav");
            EXPECT_TRUE(channel) << name << " was left in out/: " << joined(leftInOut);
            if (channel) {
                // 30 seconds at 44100 Hz in one channel are 1323000 samples. A file cut off by the
                // signal would have fewer.
                EXPECT_EQ(testing::readPcm(dir.file("out/" + name)).samples.size(), 30u * 44100u) << name;
            }
        }
        const std::string out = testing::contentsOf(dir.file("stdout.txt"));
        EXPECT_TRUE(out.ends_with("Stopped: the files of this run that were not finished have been removed\n"))
            << out.substr(out.size() > 300 ? out.size() - 300 : 0);
        // Channel files that this run finished would otherwise be counted as left by the next one.
        for (const std::string& name : leftInOut) fs::remove(dir.file("out/" + name));
        // The next point waits until stdout.txt has text, and the run appends to that file. Old
        // text would let the signal go out before the new run has set up its handlers.
        fs::remove(dir.file("stdout.txt"));
    }
}

// wexlo-run | head -3: the log ends with the reader, the run does not.
TEST(Interrupts, AReaderThatGoesAwayEndsTheLogNotTheRun) {
    testing::TempDir dir;
    makeStereo(dir, "in.wav", "5", "sine 300 sine 700");
    const Runner runner =
        start(dir, {"--no-config", "-q", "--stereo", "in.wav", "-o", "movie.wav", "--sox", plainSox(dir)}, true);
    char buffer[64];
    int newlines = 0;
    // One read may bring several lines or part of one, so newlines are counted and not reads. The
    // end of the output or an error also ends the loop.
    while (newlines < 3) {
        const ssize_t n = ::read(runner.pipeRead, buffer, sizeof buffer);
        if (n <= 0) break;
        newlines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    }
    ::close(runner.pipeRead);
    // Status 0 and all six channel files below show that the run carried on to its end with nobody
    // reading. There is no stdout.txt in the list because the output went into the pipe.
    EXPECT_EQ(finish(runner), 0);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"in.wav", "movie_FC.wav", "movie_FL.wav", "movie_FR.wav", "movie_LFE.wav",
                                        "movie_SL.wav", "movie_SR.wav", "sox-r.sh", "stderr.txt"}));
}

// Two runs into one folder at once make the same files as two runs apart.
TEST(Concurrency, TwoRunsIntoOneFolderMakeWhatSeparateRunsMake) {
    testing::TempDir apart;
    testing::TempDir together;
    for (const testing::TempDir* dir : {&apart, &together}) {
        makeStereo(*dir, "a.wav", "8", "sine 300 sine 700");
        makeStereo(*dir, "b.wav", "8", "square 90 noise");
    }
    const std::string sox = plainSox(apart);
    auto arguments = [&](const char* input, const char* output) {
        return std::vector<std::string>{"--no-config", "-q", "--stereo", input, "-o", output, "--sox", sox};
    };
    // finish waits for the first run before the second starts, so these two never overlap. In the
    // other folder both are started before either is waited for.
    EXPECT_EQ(finish(start(apart, arguments("a.wav", "one.wav"))), 0);
    EXPECT_EQ(finish(start(apart, arguments("b.wav", "two.wav"))), 0);
    const Runner first = start(together, arguments("a.wav", "one.wav"));
    const Runner second = start(together, arguments("b.wav", "two.wav"));
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(finish(second), 0);
    for (const char* output : {"one", "two"}) {
        for (const char* channel : {"FL", "FR", "FC", "LFE", "SL", "SR"}) {
            const std::string name = std::string(output) + "_" + channel + ".wav";
            EXPECT_EQ(testing::contentsOf(together.file(name)), testing::contentsOf(apart.file(name))) << name;
        }
    }
}

TEST(Concurrency, ASecondRunWithTheSameOutputIsRefusedWhileTheFirstRuns) {
    testing::TempDir dir;
    makeStereo(dir, "in.wav", "1", "sine 300 sine 700");
    const std::string sox = slowSox(dir);
    const Runner first = start(dir, {"--no-config", "-q", "--stereo", "in.wav", "-o", "movie.wav", "--sox", sox});
    // Once the marker exists, the first run is waiting for a SoX that sleeps for 30 seconds, so it
    // still holds its output name when the second one starts.
    for (int i = 0; i < 3000 && !fs::exists(dir.file("sox-started")); ++i) std::this_thread::sleep_for(10ms);
    testing::TempDir other;
    // The second run gets its own folder and its own copy of the input. The only thing the two
    // share is the output path, given in full, and their printed output stays apart.
    fs::copy_file(dir.file("in.wav"), other.file("in.wav"));
    const Runner second =
        start(other, {"--no-config", "-q", "--stereo", "in.wav", "-o", dir.file("movie.wav"), "--sox", sox});
    EXPECT_EQ(finish(second), 1);
    EXPECT_NE(testing::contentsOf(other.file("stdout.txt"))
                  .find("Another run is writing " + dir.file("movie") + "_*.wav now"),
              std::string::npos);
    ::kill(first.pid, SIGTERM);
    // The first run must still be alive and stoppable after the refusal. The signal also spares
    // the test the rest of SoX's sleep.
    EXPECT_EQ(finish(first), 128 + SIGTERM);
}

TEST(Runner, WithoutAnOutputPathIsAUsageError) {
    testing::TempDir dir;
    testing::writePcm(dir.file("l.wav"), 1, 8000, 16, {100, 200});
    const Runner runner = start(dir, {"--no-config", "--fl", "l.wav", "--fr", "l.wav"});
    EXPECT_EQ(finish(runner), 2);
    EXPECT_TRUE(testing::contentsOf(dir.file("stderr.txt")).starts_with("wexlo-run: no output path"));
    // Besides the input there are only the two files that start itself opened for the output.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"l.wav", "stderr.txt", "stdout.txt"}));
}

}  // namespace
}  // namespace wexlo
