#pragma once
// Looks at an AC3 file from outside, with FFmpeg's own ffprobe and ffmpeg.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace wexlo::testing {

struct StreamFacts {
    std::string codec;
    int channels = 0;
    std::string layout;
    long sampleRate = 0;
    long bitRate = 0;
    double duration = 0.0;  // seconds
};

StreamFacts ProbeStream(const std::string& file, const std::filesystem::path& scratch);

// Decodes to six channels in the order FL FR FC LFE SL SR, as values of full scale 1.0.
std::array<std::vector<float>, 6> DecodeChannels(const std::string& file, const std::filesystem::path& scratch);

// The dialogue normalisation field of every AC3 frame in the file, as dB (-1 to -31;
// the field's 0 is read as -31). Walks the frames by their sync word and size code;
// fails the test on a frame that does not start where the last one ended.
std::vector<int> FrameDialNorms(const std::string& file);

// Amplitude of the tone at frequency in samples[begin, begin + count) (Goertzel).
double ToneAmplitude(const std::vector<float>& samples, std::size_t begin, std::size_t count, double frequency,
                     double sampleRate);

}  // namespace wexlo::testing
