// wexlo-run's batch as a careless user drives it: inputs replaced behind its
// back, links among the inputs, a batch into its own input folder, and the
// JSON summary read by a script.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "runner_process.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using Result = testing::RunnerResult;

Result run(const testing::TempDir& dir, const std::string& arguments) {
    return testing::runProgramIn(dir, WEXLO_RUN_PATH, "--no-config --sox sox -q " + arguments);
}

void makeInput(const testing::TempDir& dir, const std::string& name, int tone) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    const std::string command = "sox -n -r 44100 -b 16 -c 2 '" + dir.file(name) + "' synth 0.3 sine " +
                                std::to_string(tone) + " sine 700 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

bool says(const Result& result, const std::string& text) { return result.out.find(text) != std::string::npos; }

// A second batch skips an input only when it would make the same files from
// the same input: not when the input was replaced by an older file of the
// same size, nor when other formulas are asked for.
TEST(BatchSafety, ResumeRedoesAnInputReplacedByAnOlderFileOrRunWithOtherFormulas) {
    struct Case {
        const char* name;
        const char* arguments;  // of the second batch
        void (*change)(const testing::TempDir&);
        const char* summary;
    };
    const Case cases[] = {
        {"nothing changed", "", nullptr, "0 succeeded, 0 failed, 1 skipped"},
        {"older copy put back with cp -p", "",
         [](const testing::TempDir& dir) {
             ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && cp -p backup.wav take.wav").c_str()), 0);
         },
         "1 succeeded, 0 failed"},
        {"other formula", "--formula-fl=FL*0.5", nullptr, "1 succeeded, 0 failed"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        makeInput(dir, "backup.wav", 500);  // older, the same length
        fs::last_write_time(dir.file("backup.wav"), fs::file_time_type::clock::now() - std::chrono::hours(48));
        makeInput(dir, "take.wav", 300);
        ASSERT_EQ(run(dir, "-o out/ take.wav").status, 0) << c.name;
        if (c.change) c.change(dir);
        const Result again = run(dir, std::string(c.arguments) + " -o out/ take.wav");
        EXPECT_EQ(again.status, 0) << c.name << again.err;
        EXPECT_TRUE(says(again, c.summary)) << c.name << ": " << again.out;
    }
}

// Every input given appears in the summary: a link to another input is
// refused up front, by name, and nothing runs.
TEST(BatchSafety, ALinkToAnotherInputIsRefusedByName) {
    testing::TempDir dir;
    makeInput(dir, "in/a.wav", 300);
    ASSERT_EQ(::symlink("a.wav", dir.file("in/b.wav").c_str()), 0);
    ASSERT_EQ(::link(dir.file("in/a.wav").c_str(), dir.file("c.wav").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"-o out in", "in/a.wav and in/b.wav are the same file; give it once"},
        {"-o out/ in/a.wav c.wav", "in/a.wav and c.wav are the same file; give it once"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result r = run(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find(message), std::string::npos) << arguments << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir.file("out"))) << arguments;
    }
}

// A batch into its own input folder, run again, finds its work done.
TEST(BatchSafety, AnInPlaceBatchCanBeRunAgain) {
    testing::TempDir dir;
    makeInput(dir, "takes/a.wav", 300);
    makeInput(dir, "takes/b.wav", 400);
    const Result first = run(dir, "-o takes takes");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const Result again = run(dir, "-o takes takes");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(says(again, "0 succeeded, 0 failed, 2 skipped")) << again.out;
}

// Two batches started at once into a folder that is not there yet: both may
// find it missing and make it; neither may fail for the other having made it.
TEST(BatchSafety, TwoBatchesAtOnceMakeTheirFolderBetweenThem) {
    testing::TempDir dir;
    for (const char* name : {"takes/a.wav", "takes/b.wav", "takes/c.wav"}) makeInput(dir, name, 300);
    for (int round = 0; round < 5; ++round) {
        const std::string out = "out" + std::to_string(round) + "/";
        const std::string batch = std::string("'") + WEXLO_RUN_PATH + "' --no-config --sox sox -q takes -o " + out;
        {
            std::ofstream script(dir.file("both.sh"));
            script << "cd '" << dir.path().string() << "' || exit 9\n"
                   << batch << " >first.txt 2>&1 &\n"
                   << batch << " >second.txt 2>&1; second=$?\n"
                   << "wait $!; first=$?\n"
                   << "exit $((first | second))\n";
        }
        EXPECT_EQ(std::system(("sh '" + dir.file("both.sh") + "'").c_str()), 0)
            << contentsOf(dir.file("first.txt")) << contentsOf(dir.file("second.txt"));
        for (const char* made : {"a_FL.wav", "b_SR.wav", "c_FC.wav"}) {
            EXPECT_TRUE(fs::exists(dir.file(out + made))) << out << made;
        }
    }
}

// A script reading --json gets the JSON alone on standard output, the
// runs' lines on standard error.
TEST(BatchSafety, JsonWithVerboseKeepsTheLogLinesOffStandardOutput) {
    testing::TempDir dir;
    makeInput(dir, "a.wav", 300);
    const Result r = run(dir, "--json --verbose -o out/ a.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"folder\":\"out\",", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("[a] "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("[a] Starting\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wexlo
