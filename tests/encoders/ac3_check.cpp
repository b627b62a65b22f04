#include "ac3_check.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "process_run.h"

namespace wexlo::testing {

namespace {

template <typename Number>
Number ParseNumber(const std::string& text) {
    Number value{};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

StreamFacts ProbeStream(const std::string& file, const std::filesystem::path& scratch) {
    const ProcessResult probe = RunProcess(
        {WEXLO_FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,channels,channel_layout,sample_rate,bit_rate:format=duration", "-of",
         "default=noprint_wrappers=1", file},
        scratch);
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    StreamFacts facts;
    std::istringstream lines(probe.out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "codec_name") facts.codec = value;
        if (key == "channels") facts.channels = ParseNumber<int>(value);
        if (key == "channel_layout") facts.layout = value;
        if (key == "sample_rate") facts.sampleRate = ParseNumber<long>(value);
        if (key == "bit_rate") facts.bitRate = ParseNumber<long>(value);
        if (key == "duration") facts.duration = ParseNumber<double>(value);
    }
    return facts;
}

std::array<std::vector<float>, 6> DecodeChannels(const std::string& file, const std::filesystem::path& scratch) {
    const std::string raw = (scratch / "decoded.s16").string();
    // The decoder's own 5.1(side) order, interleaved.
    const ProcessResult decode = RunProcess(
        {WEXLO_FFMPEG, "-v", "error", "-y", "-i", file, "-f", "s16le", "-c:a", "pcm_s16le", raw}, scratch);
    EXPECT_EQ(decode.exitCode, 0) << decode.err;

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::array<std::vector<float>, 6> channels;
    const std::size_t frames = bytes.size() / 12;
    for (auto& channel : channels) channel.reserve(frames);
    for (std::size_t i = 0; i < frames * 6; ++i) {
        const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        channels[i % 6].push_back(static_cast<float>(sample / 32768.0));
    }
    std::filesystem::remove(raw);
    return channels;
}

double ToneAmplitude(const std::vector<float>& samples, std::size_t begin, std::size_t count, double frequency,
                     double sampleRate) {
    if (begin + count > samples.size()) {
        ADD_FAILURE() << "the decoded channel has " << samples.size() << " samples, fewer than " << begin + count;
        return 0.0;
    }
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (std::size_t n = begin; n < begin + count; ++n) {
        const double current = samples[n] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

}  // namespace wexlo::testing
