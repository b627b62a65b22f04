/*
 * Checks on a real file system the helpers that keep runs out of each other's way. PrivateFolder
 * owns a folder from create until its destructor, OutputLock owns a name from acquire until
 * release, and sameFile compares paths by what they lead to. Failures come back as false with the
 * reason in errno, so the tests read errno right after the failing call.
 */
#include "base/private_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_checks.h"
#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, IsOursAloneAndGoesWithEverythingInIt) {
    testing::TempDir dir;
    std::string inside;
    {
        // The inner scope ends the folder's life before the checks below; the path is copied out
        // because the object is gone by then.
        PrivateFolder folder;
        ASSERT_TRUE(folder.create(dir.file("")));
        inside = folder.path();
        struct stat info {};
        ASSERT_EQ(::stat(inside.c_str(), &info), 0);
        // The mask drops the file type bits from st_mode, leaving just the permissions to compare.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_TRUE(PrivateFolder::createFile(folder.file("$temp_1.wav")));
        testing::writeText(folder.file("$temp_1.wav"), "data");
        // Made anew: the earlier file is gone.
        ASSERT_TRUE(PrivateFolder::createFile(folder.file("$temp_1.wav")));
        EXPECT_EQ(fs::file_size(folder.file("$temp_1.wav")), 0u);
    }
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(PrivateFolder, AMissingFolderFailsWithTheSystemsReason) {
    PrivateFolder folder;
    EXPECT_FALSE(folder.create("/no/such/folder/"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(folder.exists());
}

TEST(OutputLock, HeldOnceAndFreeAgainWhenReleased) {
    testing::TempDir dir;
    OutputLock first;
    OutputLock second;
    ASSERT_TRUE(first.acquire(dir.file("movie")));
    // Both locks live in one process, so the refusal has to work between two objects and not just
    // between processes.
    EXPECT_FALSE(second.acquire(dir.file("movie")));
    EXPECT_EQ(errno, EWOULDBLOCK);
    OutputLock other;
    EXPECT_TRUE(other.acquire(dir.file("other")));
    first.release();
    EXPECT_TRUE(second.acquire(dir.file("movie")));
    // A name too long for a lock file beside it still gets one.
    OutputLock longName;
    EXPECT_TRUE(longName.acquire(dir.file(std::string(250, 'n'))));
}

TEST(SameFile, SeesThroughSpellingsAndLinks) {
    testing::TempDir dir;
    testing::writeText(dir.file("a.wav"), "a");
    fs::create_symlink(dir.file("a.wav"), dir.file("link.wav"));
    EXPECT_TRUE(sameFile(dir.file("a.wav"), dir.file("./a.wav")));
    EXPECT_TRUE(sameFile(dir.file("a.wav"), dir.file("link.wav")));
    // With nothing on disk to compare, the answer must come from the spelling: "x/.." cancels out
    // although there is no folder x.
    EXPECT_TRUE(sameFile(dir.file("x/../b.wav"), dir.file("b.wav")));  // neither exists
    EXPECT_FALSE(sameFile(dir.file("a.wav"), dir.file("b.wav")));
}

}  // namespace
}  // namespace wexlo
