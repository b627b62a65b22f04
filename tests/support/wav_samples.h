#pragma once
// Writing test inputs and reading outputs without going through WaveFile, so
// the operators' tests do not check the WAV layer against itself.

#include <cstdint>
#include <string>
#include <vector>

namespace wexlo::testing {

struct PcmFile {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t bytesPerSecond = 0;
    std::vector<int> samples;  // 16-bit values, or 8-bit bytes 0..255
};

// Writes a canonical 44-byte-header PCM file; samples are 16-bit values or 8-bit bytes.
void writePcm(const std::string& path, std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
              const std::vector<int>& samples);

// Reads a file with the 44-byte header every output of ours has.
PcmFile readPcm(const std::string& path);

// What a 16-bit sample becomes after one read and write at single precision
// (truncating toward zero): the value every operator's pass-through produces.
int roundTrip16(int sample);

}  // namespace wexlo::testing
