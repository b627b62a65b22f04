/*
 * Makes the WAV files the join tests read: a set of six mono files, each holding a sine of its own
 * frequency, or one file of silence. Both public functions build float values in memory and pass
 * them to WriteFile, which creates, writes and closes the file in the given format.
 */
#include "channel_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "wav/wave_file.h"

namespace wexlo::testing {

namespace {

// Same order as kChannelTones, since one index picks both.
constexpr const char* kTags[6] = {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"};

WaveFormat formatOf(ChannelSamples samples, std::uint16_t channels, std::uint32_t rate) {
    switch (samples) {
        case ChannelSamples::Pcm24: return WaveFormat::Pcm(24, channels, rate);
        case ChannelSamples::Float32: return WaveFormat::Float(32, channels, rate);
        case ChannelSamples::Pcm16: break;
    }
    return WaveFormat::Pcm(16, channels, rate);
}

// A failed ASSERT returns from this helper only, so the caller carries on, but the test is still
// marked as failed.
void WriteFile(const std::string& path, const WaveFormat& format, const std::vector<float>& values) {
    WaveFile file;
    file.SetFormat(format);
    ASSERT_TRUE(file.CreateOutput(path)) << path;
    ASSERT_TRUE(file.WriteValues(values.data(), values.size()));
    ASSERT_TRUE(file.Close());
}

}  // namespace

std::array<std::string, 6> WriteChannelSet(const std::string& base, const ChannelSet& set) {
    std::array<std::string, 6> names;
    const auto frames = static_cast<std::size_t>(set.seconds * set.sampleRate);
    for (std::size_t c = 0; c < 6; ++c) {
        names[c] = base + kTags[c] + ".wav";
        std::vector<float> values(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            values[i] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * kChannelTones[c] * static_cast<double>(i) / set.sampleRate));
        }
        WriteFile(names[c], formatOf(set.samples, 1, set.sampleRate), values);
    }
    return names;
}

void WriteSilence(const std::string& path, std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t frames) {
    // WriteFile takes one value per frame and channel, here all zero; widening frames first keeps
    // the product from wrapping at 32 bits.
    WriteFile(path, WaveFormat::Pcm(16, channels, sampleRate), std::vector<float>(std::size_t{frames} * channels));
}

}  // namespace wexlo::testing
