// A pass that starts in the middle of a file reads what a pass from its start
// reads there.

#include "report/block_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "temp_dir.h"
#include "wav_samples.h"

namespace wexlo::testing {
namespace {

// Reads the given number of frames from the reader's current position, returned interleaved. A
// failed read is recorded with EXPECT, since gtest's ASSERT macros can't be used in a function
// that returns a value.
std::vector<float> readAll(BlockReader& reader, std::uint64_t frames) {
    std::vector<float> values(static_cast<std::size_t>(frames) * reader.channels());
    std::string error;
    EXPECT_TRUE(reader.read(values.data(), static_cast<std::size_t>(frames), error)) << error;
    return values;
}

TEST(BlockReader, SkippingMovesOnAsReadingWould) {
    struct Case {
        const char* what;
        std::uint16_t channels;
        std::uint16_t bits;
        std::uint64_t skip;
    };
    const Case cases[] = {{"mono 16-bit", 1, 16, 1234}, {"stereo 16-bit", 2, 16, 999},
                          {"mono 8-bit", 1, 8, 7},       {"nothing", 1, 16, 0},
                          {"to the end", 2, 16, 3000},   {"past the end", 1, 16, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::uint64_t frames = 3000;
        std::vector<int> samples(frames * c.channels);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Both multipliers share no factor with their modulus, so nearby samples differ and a
            // small misplacement shows. The 16-bit values run from -30000 to 29999.
            samples[i] = c.bits == 8 ? static_cast<int>(i * 7 % 256) : static_cast<int>(i * 37 % 60000) - 30000;
        }
        const std::string path = dir.file("in.wav");
        writePcm(path, c.channels, 48000, c.bits, samples);

        std::string error;
        BlockReader whole, skipped;
        ASSERT_TRUE(whole.open(path, "x", error)) << error;
        ASSERT_TRUE(skipped.open(path, "x", error)) << error;
        const std::vector<float> all = readAll(whole, frames + 10);  // silence after the end
        ASSERT_TRUE(skipped.skip(c.skip, error)) << error;
        // Skips count frames, and the minimum keeps the unsigned subtraction from wrapping:
        // skipping 1234 leaves 3010 - 1234 = 1776, and skipping 5000 leaves 0.
        const std::uint64_t rest = frames + 10 - std::min<std::uint64_t>(c.skip, frames + 10);
        const std::vector<float> tail = readAll(skipped, rest);
        // Taken from the back by values, not frames: stereo after 999 frames compares the last
        // 2011 * 2 = 4022. Past the end both vectors are empty, so that case rests on skip() and
        // the empty read succeeding.
        const std::vector<float> expected(all.end() - static_cast<std::ptrdiff_t>(tail.size()), all.end());
        EXPECT_EQ(tail, expected);
    }
}

}  // namespace
}  // namespace wexlo::testing
