// The low-pass of a channel past 4 GiB: SoX reads a header of that size only
// in part, so the samples go to it and come back through streams, and every
// one of them arrives. Writes about 8.6 GB, so it runs only when asked:
//   WEXLO_LARGE_TESTS=1 ctest --preset dev -L large

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ops/low_pass.h"
#include "run_fixture.h"
#include "tools/command_interpreter.h"
#include "wav/wave_file.h"

namespace wexlo {
namespace {

constexpr std::uint64_t kSamples = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 20);  // 32-bit floats: past 4 GiB
constexpr std::size_t kBlock = std::size_t{1} << 20;

class LowPassLarge : public testing::RunFixture {
protected:
    CommandInterpreter interpreter;
    RunContext real{state, fields, log, messages, interpreter};
};

TEST_F(LowPassLarge, AChannelPast4GiBIsFilteredWhole) {
    if (std::getenv("WEXLO_LARGE_TESTS") == nullptr)
        GTEST_SKIP() << "set WEXLO_LARGE_TESTS=1 to write files past 4 GiB";
    const std::string input = dir.file("FC.wav");
    {
        // A constant, which the low-pass keeps as it is once it has settled.
        WaveFile out;
        out.SetFormat(WaveFormat::Float(32, 1, 8000));
        ASSERT_TRUE(out.CreateOutput(input));
        const std::vector<float> block(kBlock, 0.25f);
        for (std::uint64_t written = 0; written < kSamples; written += kBlock) {
            ASSERT_TRUE(out.WriteValues(block.data(), kBlock));
        }
        ASSERT_TRUE(out.Close());
    }
    state.soxPath = "sox";
    const std::string output = dir.file("LFE.wav");
    ASSERT_TRUE(LowPassWave(real, input, output, "120")) << log.lines.back();

    WaveFile lfe;
    ASSERT_TRUE(lfe.OpenInput(output));
    EXPECT_EQ(lfe.SampleCount64(), kSamples);
    EXPECT_EQ(lfe.sampleKind(), SampleKind::F32);
    // The last block, read through to the end: all of it came back filtered.
    std::vector<float> values(kBlock);
    for (std::uint64_t read = 0; read < kSamples; read += kBlock) {
        ASSERT_TRUE(lfe.ReadValues(values.data(), kBlock)) << read;
    }
    for (float value : values) ASSERT_NEAR(value, 0.25f, 1e-4f);
    EXPECT_EQ(log.lines.at(1), state.commandLine);
}

}  // namespace
}  // namespace wexlo
