/*
 * Exercises writing a file by way of a staging file beside it, which takes the final name on
 * commit. A ReplaceFile is used in a fixed order: construct it with the path, write to the stream
 * from openStream, then commit; destroying it without a commit drops the staging file. Links and
 * devices need their own treatment, since a plain rename would replace the link or device itself.
 */
#include "base/replace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "text_files.h"

namespace wexlo {
namespace {

using testing::contentsOf;
using testing::writeText;

// A short write counts as failure, because fwrite returns how many bytes it took.
bool writeAll(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

TEST(ReplaceFile, CommitReplacesTheEarlierFileAndLeavesNoStagingFile) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    writeText(path, "earlier");
    {
        // The scope makes the destructor run before the last checks, so they also show that it
        // leaves a committed file alone.
        ReplaceFile replace(path);
        std::FILE* stream = replace.openStream();
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(writeAll(stream, "later"));
        EXPECT_EQ(contentsOf(path), "earlier");  // untouched until the file is complete
        ASSERT_TRUE(replace.commit());
    }
    EXPECT_EQ(contentsOf(path), "later");
    EXPECT_FALSE(std::filesystem::exists(stagingPathFor(path)));
}

TEST(ReplaceFile, AnAbandonedFileLeavesTheEarlierOneAndNoStagingFile) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    writeText(path, "earlier");
    {
        // No commit follows, so leaving this scope is what abandons the half-written file.
        ReplaceFile replace(path);
        ASSERT_TRUE(writeAll(replace.openStream(), "half"));
    }
    EXPECT_EQ(contentsOf(path), "earlier");
    EXPECT_FALSE(std::filesystem::exists(stagingPathFor(path)));
}

TEST(ReplaceFile, ALinkKeepsPointingAtItsTargetWhichIsReplaced) {
    testing::TempDir dir;
    const std::string target = dir.file("real.wxl");
    const std::string link = dir.file("link.wxl");
    writeText(target, "earlier");
    std::filesystem::create_symlink(target, link);
    // The object is given the link's path, yet the new contents must land in real.wxl with
    // link.wxl still a link.
    ReplaceFile replace(link);
    ASSERT_TRUE(writeAll(replace.openStream(), "later"));
    ASSERT_TRUE(replace.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contentsOf(target), "later");
}

TEST(ReplaceFile, ADeviceIsWrittenAsItStands) {
    if (!std::filesystem::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
    ReplaceFile replace("/dev/null");
    // For a device the staging path is the device itself: there is nothing to rename, and commit
    // must not put a regular file in its place.
    EXPECT_EQ(replace.stagingPath(), "/dev/null");
    ASSERT_TRUE(writeAll(replace.openStream(), "gone"));
    ASSERT_TRUE(replace.commit());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(StagingPath, SitsBesideTheFinalName) {
    EXPECT_EQ(stagingPathFor("/music/out_FL.wav"), "/music/.~out_FL.wav");
    EXPECT_EQ(stagingPathFor("out.wav"), ".~out.wav");
}

TEST(StagingPath, FitsTheFileNameLimit) {
    testing::TempDir dir;
    // A name of 254 bytes fits the usual limit of 255, but with the two characters ".~" in front
    // it would be 256, so the staging name has to be shortened.
    const std::string path = dir.file(std::string(254, 'n'));
    const std::string staging = stagingPathFor(path);
    EXPECT_LE(std::filesystem::path(staging).filename().string().size(), 255u);
    ReplaceFile replace(path);
    ASSERT_TRUE(writeAll(replace.openStream(), "long"));
    ASSERT_TRUE(replace.commit());
    EXPECT_EQ(contentsOf(path), "long");
}

TEST(ReplaceFile, ALinkAtTheStagingNameIsRemovedNotFollowed) {
    testing::TempDir dir;
    const std::string path = dir.file("p.wxl");
    writeText(dir.file("victim"), "keep me");
    // Opening the staging name for writing through this link would empty the victim file, so the
    // link has to go before the stream is opened.
    std::filesystem::create_symlink(dir.file("victim"), stagingPathFor(path));
    ReplaceFile replace(path);
    ASSERT_TRUE(writeAll(replace.openStream(), "mine"));
    ASSERT_TRUE(replace.commit());
    EXPECT_EQ(contentsOf(dir.file("victim")), "keep me");
    EXPECT_EQ(contentsOf(path), "mine");
}

}  // namespace
}  // namespace wexlo
