/*
 * Runs del, ren, copy and move lines through a real interpreter on real files in a fresh folder,
 * then checks the result and what is left on disk. Folder listings are compared as exact sets, so
 * a file too many shows up as well as one too few. Refused commands share one shape: they count as
 * exited, with status 1 and a message, and the files stay as they were. Lines come with and
 * without the "cmd.exe /c" prefix and in mixed letter case, since both forms must work. The
 * pattern matcher is also checked directly, without files.
 */
#include "tools/builtin_commands.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "temp_dir.h"
#include "test_files.h"
#include "tools/command_interpreter.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Outcome = CommandResult::Outcome;

// The whole name has to fit, letter case included. A star takes zero or more characters, a
// question mark exactly one, and square brackets stand for themselves. "abcbcd" against "a*bcd"
// needs backtracking: the first "bc" is followed by "b" instead of "d", so the star has to grow to
// take "bc" before the rest fits.
TEST(MatchesPattern, StarAndQuestionMark) {
    const struct {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"$temp_1.wav", "$temp_*.wav", true},
        {"$temp_.wav", "$temp_*.wav", true},
        {"$temp_12.wav.bak", "$temp_*.wav", false},
        {"$temp_1.wav.wav", "*.wav", true},
        {"x$temp_1.wav", "$temp_*.wav", false},
        {"$TEMP_1.wav", "$temp_*.wav", false},
        {"a1.txt", "a?.txt", true},
        {"a.txt", "a?.txt", false},
        {"a12.txt", "a?.txt", false},
        {".hidden", "*", true},
        {"", "*", true},
        {"abcbcd", "a*bcd", true},
        {"abcbce", "a*bcd", false},
        {"a*b", "a*b", true},
        {"[ab]", "[ab]", true},
        {"a", "[ab]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.expected);
    }
}

// Lists direct entries only, folders included, so files in subfolders need a check of their own.
// The set does away with the iterator's unspecified order.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// GoogleTest builds a new fixture object for each test, so no files or interpreter state pass from
// one test to the next.
class Builtin : public ::testing::Test {
protected:
    CommandResult run(const std::string& line) { return interpreter.run(line); }

    TempDir dir;
    CommandInterpreter interpreter;
};

TEST_F(Builtin, DeletesOnlyTheFilesThePatternMatches) {
    // Three of these fit the pattern, "$temp_.wav" with an empty star; the others each miss it by
    // prefix or ending.
    for (const char* name :
         {"$temp_1.wav", "$temp_22.wav", "$temp_.wav", "other.wav", "$temp_1.txt", "$temp_3.wav.bak", "x$temp_4.wav"}) {
        writeFile(dir.file(name), "data");
    }
    // A folder whose name fits the pattern and a fitting file one level down: both must stay, as
    // the delete takes plain files and does not descend.
    std::filesystem::create_directory(dir.file("$temp_dir.wav"));
    std::filesystem::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/$temp_5.wav"), "data");

    CommandResult result = run("cmd.exe /c del " + quoted(dir.file("$temp_*.wav")));

    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other.wav", "$temp_1.txt", "$temp_3.wav.bak", "x$temp_4.wav",
                                                          "$temp_dir.wav", "sub"}));
    EXPECT_TRUE(fileExists(dir.file("sub/$temp_5.wav")));
}

// "a?.txt" takes "a1.txt" but neither "a12.txt" nor "a.txt", as the question mark stands for
// exactly one character.
TEST_F(Builtin, DeletesWithAQuestionMarkAndByFullName) {
    for (const char* name : {"a1.txt", "a12.txt", "a.txt", "movie_L.wav"}) writeFile(dir.file(name), "x");
    EXPECT_TRUE(run("DEL " + quoted(dir.file("a?.txt"))).succeeded());
    EXPECT_TRUE(run("cmd.exe /c Del " + quoted(dir.file("movie_L.wav"))).succeeded());
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a12.txt", "a.txt"}));
}

// Finding nothing is a success for a wildcard and for a plain name alike, so clearing up files
// that may not exist does not count as a failure. The message repeats the pattern with its full
// path.
TEST_F(Builtin, DeleteWithoutAMatchSucceedsAndSaysSo) {
    writeFile(dir.file("keep.wav"), "x");
    for (const std::string& pattern : {dir.file("$temp_*.wav"), dir.file("gone.wav")}) {
        CommandResult result = run("del " + quoted(pattern));
        EXPECT_TRUE(result.succeeded()) << pattern;
        EXPECT_EQ(result.message, "No file matches " + pattern);
    }
    EXPECT_TRUE(fileExists(dir.file("keep.wav")));
}

// A missing folder is a failure, unlike a missing file in a folder that exists.
TEST_F(Builtin, DeleteRefusesFoldersAndWildcardFolders) {
    std::filesystem::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/a.wav"), "x");
    const struct {
        const char* name;
        std::string pattern;
    } cases[] = {
        {"folder named outright", dir.file("sub")},
        {"folder with a trailing slash", dir.file("sub/")},
        {"wildcard in the folder part", dir.file("s*/a.wav")},
        {"missing folder", dir.file("nowhere/*.wav")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult result = run("del " + quoted(c.pattern));
        EXPECT_EQ(result.outcome, Outcome::Exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_FALSE(result.message.empty());
    }
    EXPECT_TRUE(fileExists(dir.file("sub/a.wav")));
}

TEST_F(Builtin, DeleteReportsAFileItCannotRemove) {
    std::filesystem::create_directory(dir.file("locked"));
    writeFile(dir.file("locked/a.wav"), "x");
    // Removing a file needs write permission on its folder, not on the file itself, so the folder
    // is the one locked.
    chmod(dir.file("locked").c_str(), 0555);
    // Root ignores the folder's mode and the delete would succeed, so there would be no failure to
    // check.
    if (access(dir.file("locked/a.wav").c_str(), W_OK) == 0 && geteuid() == 0) {
        chmod(dir.file("locked").c_str(), 0755);
        GTEST_SKIP() << "running as root: permissions do not stop the delete";
    }
    CommandResult result = run("del " + quoted(dir.file("locked/*.wav")));
    // Unlocked before the checks, so that the test folder can be removed whatever they find.
    chmod(dir.file("locked").c_str(), 0755);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.message.find("Could not delete " + dir.file("locked/a.wav")), std::string::npos) << result.message;
    EXPECT_TRUE(fileExists(dir.file("locked/a.wav")));
}

// The new name is a bare name and the file stays in its source's folder. The contents tell the
// renamed file from the one it replaced.
TEST_F(Builtin, RenameReplacesAnExistingFileInTheSameFolder) {
    writeFile(dir.file("movie_L.wav"), "split");
    writeFile(dir.file("movie_FL.wav"), "left over from an earlier run");
    CommandResult result = run("cmd.exe /c REN " + quoted(dir.file("movie_L.wav")) + " " + quoted("movie_FL.wav"));
    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_FALSE(fileExists(dir.file("movie_L.wav")));
    EXPECT_EQ(readFile(dir.file("movie_FL.wav")), "split");
}

// The folder "sub" exists, so "sub/b.wav" is refused for having a folder part and not for a
// missing one. An existing file may be replaced by a rename, but the folder "taken" may not.
TEST_F(Builtin, RenameFailures) {
    writeFile(dir.file("a.wav"), "a");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory(dir.file("taken"));
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"new name with a folder", "ren " + quoted(dir.file("a.wav")) + " " + quoted("sub/b.wav")},
        {"empty new name", "ren " + quoted(dir.file("a.wav")) + " \"\""},
        {"missing source", "ren " + quoted(dir.file("none.wav")) + " \"b.wav\""},
        {"folder as source", "ren " + quoted(dir.file("sub")) + " \"b\""},
        {"folder has the new name", "ren " + quoted(dir.file("a.wav")) + " \"taken\""},
        {"one argument", "ren " + quoted(dir.file("a.wav"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult result = run(c.line);
        EXPECT_EQ(result.outcome, Outcome::Exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_FALSE(result.message.empty());
    }
    // One check after the loop covers all cases, since none of them may change the folder.
    EXPECT_EQ(readFile(dir.file("a.wav")), "a");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.wav", "sub", "taken"}));
}

TEST_F(Builtin, CopyReplacesTheDestinationAndKeepsTheSource) {
    std::filesystem::create_directory(dir.file("out dir"));
    // The length is given because the text holds a zero byte: without it the string would end
    // after "RIFF", and the test would not show that binary data survives.
    writeFile(dir.file("in.wav"), std::string("RIFF\0\x01\x02", 7));
    // Longer than the new contents, so a copy that overwrote without truncating would leave a tail
    // behind. The space in the folder name puts the quoting to use.
    writeFile(dir.file("out dir/m_FL.wav"), "an older and longer file");
    CommandResult result =
        run("cmd.exe /c copy " + quoted(dir.file("in.wav")) + " " + quoted(dir.file("out dir/m_FL.wav")));
    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(readFile(dir.file("out dir/m_FL.wav")), std::string("RIFF\0\x01\x02", 7));
    EXPECT_EQ(readFile(dir.file("in.wav")), std::string("RIFF\0\x01\x02", 7));
}

// A copy that fails part-way (here a file-size limit stands for a full disk)
// leaves the destination as it was and no partial file anywhere.
TEST_F(Builtin, ACopyThatFailsPartWayLeavesTheDestinationAsItWas) {
    writeFile(dir.file("in.wav"), std::string(200000, 'x'));
    writeFile(dir.file("out.wav"), "earlier");
    // The size limit applies to the whole process and a lowered hard limit cannot normally be
    // raised again, so the copy runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process at the limit; ignored, it lets the write fail
        // with an error the copy can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // In bytes: the 200000-byte source gets at most a quarter of the way.
        const rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const CommandResult result =
            CommandInterpreter().run("copy " + quoted(dir.file("in.wav")) + " " + quoted(dir.file("out.wav")));
        // Leaves without running destructors, as the child's copy of the fixture would otherwise
        // remove the folder the parent still checks. Status 0 means the copy failed as expected.
        _exit(result.exitStatus == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy did not fail";
    EXPECT_EQ(readFile(dir.file("out.wav")), "earlier");
    // A temporary file left by the failed copy would appear here as a third name.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST_F(Builtin, CopyOntoItselfFailsAndKeepsTheFile) {
    writeFile(dir.file("in.wav"), "data");
    // The "/./" spells the same file differently, so comparing the two paths as text would not
    // notice. Opening the destination for writing first would empty the source.
    CommandResult result = run("copy " + quoted(dir.file("in.wav")) + " " + quoted(dir.path().string() + "/./in.wav"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readFile(dir.file("in.wav")), "data");
}

// Unlike a rename, a move takes a full destination path and can change the folder.
TEST_F(Builtin, MoveReplacesAFileInAnotherFolder) {
    std::filesystem::create_directory(dir.file("out"));
    writeFile(dir.file("movie_R.wav"), "split right");
    writeFile(dir.file("out/film_FR.wav"), "earlier run");
    CommandResult result =
        run("cmd.exe /c Move " + quoted(dir.file("movie_R.wav")) + " " + quoted(dir.file("out/film_FR.wav")));
    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_FALSE(fileExists(dir.file("movie_R.wav")));
    EXPECT_EQ(readFile(dir.file("out/film_FR.wav")), "split right");
}

// A plain rename cannot cross file systems, so the move has to copy the bytes and then remove the
// source.
TEST_F(Builtin, MoveAcrossFileSystemsCopiesAndRemoves) {
    const std::filesystem::path other = "/dev/shm";
    struct stat here {
    }, there{};
    // Different device numbers show that the two folders are on different file systems.
    if (stat(dir.path().c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev ||
        access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system";
    }
    // The test folder's own name goes into the file name, to keep runs with different folders
    // apart.
    const std::string destination = (other / ("wexlo-move-" + dir.path().filename().string() + ".wav")).string();
    writeFile(destination, "earlier");
    writeFile(dir.file("a.wav"), "moved bytes");
    CommandResult result = run("move " + quoted(dir.file("a.wav")) + " " + quoted(destination));
    // Read and removed before the checks, because this file lies outside the test folder and is
    // not cleaned up with it.
    const std::string moved = readFile(destination);
    std::filesystem::remove(destination);
    EXPECT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(moved, "moved bytes");
    EXPECT_FALSE(fileExists(dir.file("a.wav")));
}

// Both commands must refuse the same cases. A folder as destination is an error, not a request to
// put the file inside it.
TEST_F(Builtin, CopyAndMoveFailures) {
    writeFile(dir.file("a.wav"), "a");
    std::filesystem::create_directory(dir.file("sub"));
    for (const char* command : {"copy", "move"}) {
        const struct {
            const char* name;
            std::string line;
        } cases[] = {
            {"missing source",
             std::string(command) + " " + quoted(dir.file("none.wav")) + " " + quoted(dir.file("b.wav"))},
            {"folder as destination",
             std::string(command) + " " + quoted(dir.file("a.wav")) + " " + quoted(dir.file("sub"))},
            {"destination folder missing",
             std::string(command) + " " + quoted(dir.file("a.wav")) + " " + quoted(dir.file("none/b.wav"))},
            {"folder as source", std::string(command) + " " + quoted(dir.file("sub")) + " " + quoted(dir.file("c"))},
            {"one argument", std::string(command) + " " + quoted(dir.file("a.wav"))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.name);
            CommandResult result = run(c.line);
            EXPECT_EQ(result.outcome, Outcome::Exited);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_FALSE(result.message.empty());
        }
    }
    // Matters most for the move: a failed one must not have removed its source.
    EXPECT_EQ(readFile(dir.file("a.wav")), "a");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.wav", "sub"}));
}

}  // namespace
}  // namespace wexlo
