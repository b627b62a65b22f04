#pragma once
// Six mono channel files for the join tests, each with a tone of its own.

#include <array>
#include <cstdint>
#include <string>

namespace wexlo::testing {

// The tone of each channel, FL FR FC LFE SL SR: far enough apart that each
// shows in its own channel only.
inline constexpr std::array<double, 6> kChannelTones{500.0, 700.0, 900.0, 60.0, 1100.0, 1300.0};

enum class ChannelSamples { Pcm16, Pcm24, Float32 };

struct ChannelSet {
    double seconds = 1.0;
    std::uint32_t sampleRate = 48000;
    ChannelSamples samples = ChannelSamples::Pcm16;
};

// Writes base + "_FL.wav" ... base + "_SR.wav", the names a run derives;
// returns them in that order.
std::array<std::string, 6> WriteChannelSet(const std::string& base, const ChannelSet& set);

// One mono or multi-channel file of silence, for the refusals.
void WriteSilence(const std::string& path, std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t frames);

}  // namespace wexlo::testing
