/*
 * Runs SplitStereo on small interleaved PCM files and checks the two mono files, or the log and
 * the folder after a failure. The helper split writes src.wav and asks for l.wav and r.wav beside
 * it, so a test can occupy one of those names beforehand. A failure logs its reason alone, without
 * an operation line, and a successful split logs nothing.
 */
#include <filesystem>
#include <vector>

#include "ops/split_stereo.h"
#include "run_fixture.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

using testing::readPcm;
using testing::writePcm;

class Split : public testing::RunFixture {
protected:
    bool split(const std::vector<int>& samples, std::uint16_t channels, std::uint16_t bits = 16) {
        writePcm(dir.file("src.wav"), channels, 44100, bits, samples);
        return SplitStereo(context, dir.file("src.wav"), dir.file("l.wav"), dir.file("r.wav"));
    }
};

TEST_F(Split, StereoGivesTwoValidMonoFiles) {
    std::vector<int> samples;
    for (int i = 0; i < 1000; ++i) samples.insert(samples.end(), {1000, -1000});
    ASSERT_TRUE(split(samples, 2));
    for (const char* name : {"l.wav", "r.wav"}) {
        const auto file = readPcm(dir.file(name));
        EXPECT_EQ(file.channels, 1);
        // One channel of 2 bytes gives a block of 2 and 44100 * 2 = 88200 bytes per second; the
        // stereo source's own values, 4 and 176400, would be wrong here.
        EXPECT_EQ(file.blockAlign, 2);
        EXPECT_EQ(file.bytesPerSecond, 88200u);
        EXPECT_EQ(file.samples.size(), 1000u);
    }
    EXPECT_EQ(readPcm(dir.file("l.wav")).samples.front(), 999);
    EXPECT_EQ(readPcm(dir.file("r.wav")).samples.back(), -999);
    EXPECT_TRUE(log.lines.empty());
}

struct ShapeCase {
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::vector<int> samples;
    std::vector<int> left;
    std::vector<int> right;
};

// Samples whose round trip through single precision is known: 1000 → 999,
// 2 → 1, -2 → -1, 16384 → 16383, 32767 stays.
class SplitShapes : public Split, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(SplitShapes, TakeTheFirstTwoChannelsOfWholeFrames) {
    const ShapeCase& c = GetParam();
    ASSERT_TRUE(split(c.samples, c.channels, c.bits));
    EXPECT_EQ(readPcm(dir.file("l.wav")).samples, c.left);
    EXPECT_EQ(readPcm(dir.file("r.wav")).samples, c.right);
    EXPECT_EQ(readPcm(dir.file("l.wav")).bitsPerSample, c.bits);
}

// In IncompleteLastFrame the third sample, 2, has no partner and is dropped. With three channels
// the 7s are ignored, and a mono source feeds both outputs. Empty data still succeeds and gives
// two files without samples.
INSTANTIATE_TEST_SUITE_P(
    Sources, SplitShapes,
    ::testing::Values(ShapeCase{"EightBit", 2, 8, {127, 200, 0, 255}, {127, 0}, {200, 254}},
                      ShapeCase{"IncompleteLastFrame", 2, 16, {1000, 16384, 2}, {999}, {16383}},
                      ShapeCase{"EmptyData", 2, 16, {}, {}, {}},
                      ShapeCase{"MonoGivesTwoCopies", 1, 16, {1000, -2}, {999, -1}, {999, -1}},
                      ShapeCase{"ThreeChannels", 3, 16, {1000, 2, 7, 16384, 32767, 7}, {999, 16383}, {1, 32767}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Split, UnreadableSourceIsReportedAndWritesNothing) {
    EXPECT_FALSE(SplitStereo(context, dir.file("missing.wav"), dir.file("l.wav"), dir.file("r.wav")));
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Cannot read " + dir.file("missing.wav") + ": No such file or directory"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Split, NeverReplacesAFileUnderASplitName) {
    // The right name is taken: the left file it had begun is removed again.
    std::filesystem::create_symlink(dir.file("victim.wav"), dir.file("r.wav"));
    EXPECT_FALSE(split({1000, -1000}, 2));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot write " + dir.file("r.wav") + ": the file already exists"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("l.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("victim.wav")));
    // exists follows links and would say false for this one, so the link itself is tested.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("r.wav")));
}

}  // namespace
}  // namespace wexlo
