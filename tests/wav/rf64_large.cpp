// Outputs past 4 GiB become RF64: the classic 44-byte header by moving its
// samples behind a "ds64" chunk, the reserved layouts in place. Writes about
// 8.6 GB in all, so it runs only when asked:
//   WEXLO_LARGE_TESTS=1 ctest --preset dev -L large

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

std::uint64_t Le64(const Bytes& bytes, std::size_t at) {
    return Le32(bytes, at) | static_cast<std::uint64_t>(Le32(bytes, at + 4)) << 32;
}

Bytes Head(const std::string& path, std::size_t count) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    Bytes bytes(count);
    const std::size_t got = file != nullptr ? std::fread(bytes.data(), 1, count, file) : 0;
    if (file != nullptr) std::fclose(file);
    bytes.resize(got);
    return bytes;
}

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Value i of the stream written: a ramp in the first and the last block (the
// samples that move first and last), a constant between them.
float ValueAt(std::uint64_t i, std::uint64_t samples) {
    if (i >= kBlock && i + kBlock < samples) return 0.25f;
    return static_cast<float>(static_cast<double>(i % 65521) / 65521.0 - 0.5);
}

struct Case {
    const char* name;
    WaveFormat format;
    std::size_t header;  // size of the RF64 header
};

TEST(Rf64Large, OutputsPast4GiBBecomeRf64AndReadBack) {
    if (std::getenv("WEXLO_LARGE_TESTS") == nullptr)
        GTEST_SKIP() << "set WEXLO_LARGE_TESTS=1 to write files past 4 GiB";
    const Case cases[] = {
        {"Classic16BitStereo", WaveFormat::Pcm(16, 2, 48000), 80},
        {"Float32Mono", WaveFormat::Float(32, 1, 48000), 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("large.wav");
        const std::size_t width = c.format.bitsPerSample / 8u;
        // Past 4 GiB by an odd number of frames.
        const std::uint64_t samples = (k4GiB + 4 * 4097) / width;
        const std::uint64_t dataLength = samples * width;
        {
            WaveFile output;
            output.SetFormat(c.format);
            ASSERT_TRUE(output.CreateOutput(path));
            std::vector<float> block(kBlock, 0.25f);
            for (std::uint64_t done = 0; done < samples;) {
                const std::size_t count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), samples - done));
                if (done < kBlock || done + 2 * kBlock >= samples)
                    for (std::size_t i = 0; i < count; ++i) block[i] = ValueAt(done + i, samples);
                ASSERT_TRUE(output.WriteValues(block.data(), count)) << output.LastError();
                done += count;
            }
            EXPECT_EQ(output.dataLength(), dataLength);
            ASSERT_TRUE(output.Close()) << output.LastError();
        }

        const Bytes head = Head(path, c.header);
        ASSERT_EQ(head.size(), c.header);
        EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RF64");
        EXPECT_EQ(Le32(head, 4), 0xFFFFFFFFu);
        EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "ds64");
        const auto fileSize = static_cast<std::uint64_t>(std::filesystem::file_size(path));
        EXPECT_EQ(fileSize, c.header + dataLength + dataLength % 2);
        EXPECT_EQ(Le64(head, 20), fileSize - 8);
        EXPECT_EQ(Le64(head, 28), dataLength);
        EXPECT_EQ(Le32(head, c.header - 4), 0xFFFFFFFFu) << "the 32-bit data length says: see ds64";

        // Read back: the first and the last block value by value, the middle as bytes.
        WaveFile input;
        ASSERT_TRUE(input.OpenInput(path)) << input.LastError();
        EXPECT_EQ(input.format(), c.format);
        ASSERT_EQ(input.SampleCount64(), samples);
        std::vector<float> got(kBlock);
        std::vector<unsigned char> skipped(kBlock);
        const auto check = [&](std::uint64_t first, std::size_t count) {
            ASSERT_TRUE(input.ReadValues(got.data(), count));
            for (std::size_t i = 0; i < count; ++i) {
                const float v = ValueAt(first + i, samples);
                const float stored =
                    width == 2 ? static_cast<float>(static_cast<std::int32_t>(v * 32767.0) / 32767.0) : v;
                ASSERT_EQ(got[i], stored) << "sample " << first + i;
            }
        };
        check(0, kBlock);
        std::uint64_t done = kBlock;
        for (; done + kBlock < samples; done += kBlock / width) ASSERT_TRUE(input.ReadBytes(skipped.data(), kBlock));
        check(done, static_cast<std::size_t>(samples - done));
        float past = 1.0f;
        EXPECT_FALSE(input.ReadValue(past));
        input.Close();

        // And another program agrees on the length.
        const std::string probe = "ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + path + "'";
        std::FILE* pipe = popen(probe.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = {};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        EXPECT_EQ(std::strtoull(line, nullptr, 10), samples / c.format.channels);
    }
}

}  // namespace
}  // namespace wexlo::testing
