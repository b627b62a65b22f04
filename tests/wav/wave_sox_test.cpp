// What we write must read correctly in another program: SoX reports the
// channels, rate, precision and length of our outputs.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wav_test_helpers.h"

namespace wexlo::testing {
namespace {

// One `sox --i` query; stderr too, so that any warning about the header shows up as a mismatch.
std::string SoxInfo(const std::string& option, const std::string& path) {
    const std::string command = "sox --i " + option + " '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run sox";
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

struct SoxRow {
    const char* name;
    Format input;
    std::uint16_t channelsOut;  // the output's channel count, set with SetChannelCount
    std::size_t frames;
};

class SoxReads : public ::testing::TestWithParam<SoxRow> {};

TEST_P(SoxReads, OurOutput) {
    const SoxRow& row = GetParam();
    TempDir dir;
    WaveFile input;
    ASSERT_TRUE(OpenBytes(input, SimpleWave(row.input, {}), Via::Memory, dir));
    WaveFile output;
    output.TakeFormatFrom(input);
    if (row.channelsOut != row.input.channels) output.SetChannelCount(row.channelsOut);
    const std::string path = dir.file("out.wav");
    ASSERT_TRUE(output.CreateOutput(path));
    std::vector<float> values(row.frames * row.channelsOut);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
    ASSERT_TRUE(output.WriteValues(values.data(), values.size()));
    ASSERT_TRUE(output.Close());

    EXPECT_EQ(SoxInfo("-c", path), std::to_string(row.channelsOut));
    EXPECT_EQ(SoxInfo("-r", path), std::to_string(row.input.rate));
    EXPECT_EQ(SoxInfo("-p", path), std::to_string(row.input.bits));
    EXPECT_EQ(SoxInfo("-s", path), std::to_string(row.frames));
    EXPECT_EQ(SoxInfo("-e", path), row.input.bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");
}

INSTANTIATE_TEST_SUITE_P(Wav, SoxReads,
                         ::testing::Values(SoxRow{"Mono8", Format{1, 1, 8000, 8}, 1, 8000},
                                           SoxRow{"Stereo8", Format{1, 2, 22050, 8}, 2, 2205},
                                           SoxRow{"Mono16", Format{1, 1, 44100, 16}, 1, 4410},
                                           SoxRow{"Stereo16", Format{1, 2, 48000, 16}, 2, 4801},
                                           // The split's case: a mono file made from a stereo format.
                                           SoxRow{"MonoFromStereo16", Format{1, 2, 44100, 16}, 1, 44100},
                                           SoxRow{"MonoFromStereo8", Format{1, 2, 11025, 8}, 1, 1103}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo::testing
