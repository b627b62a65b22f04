/*
 * Builds a complete WAV file in memory, header first and then the interleaved samples, and writes
 * it in one go. The sizes in the header are computed from the rounded frame count before any
 * sample is made, so the sample loop must append exactly frames times blockAlign bytes.
 */
#include "tone_wav.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace wexlo::testing {

namespace {

void Put(std::vector<char>& bytes, std::uint32_t value, int width) {
    // Lowest byte first, as WAV requires: 48000 (0xBB80) in two bytes becomes 80 BB.
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<char>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

}  // namespace

void WriteToneWav(const std::string& path, const ToneFile& tone) {
    const auto frames = static_cast<std::uint32_t>(std::lround(tone.seconds * tone.sampleRate));
    const std::uint32_t bytesPerSample = tone.bits / 8;
    const std::uint32_t blockAlign = bytesPerSample * tone.channels;
    const std::uint32_t dataLength = frames * blockAlign;

    std::vector<char> bytes;
    PutTag(bytes, "RIFF");
    // The RIFF length leaves out its own tag and length field: 44 header bytes minus 8. One second
    // of 16-bit mono at 48000 Hz has 96000 data bytes, giving 96036.
    Put(bytes, dataLength + 36, 4);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);  // PCM
    Put(bytes, tone.channels, 2);
    Put(bytes, tone.sampleRate, 4);
    Put(bytes, tone.sampleRate * blockAlign, 4);
    Put(bytes, blockAlign, 2);
    Put(bytes, tone.bits, 2);
    PutTag(bytes, "data");
    Put(bytes, dataLength, 4);
    for (std::uint32_t n = 0; n < frames; ++n) {
        const double value = tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.frequency * n / tone.sampleRate);
        for (unsigned c = 0; c < tone.channels; ++c) {
            if (tone.bits == 8) {
                // 8-bit WAV samples are unsigned, so the wave is shifted up: -1 becomes 0 and 1
                // becomes 254.
                Put(bytes, static_cast<std::uint32_t>(std::lround((value + 1.0) * 127.0)), 1);
            } else {
                // Going through a signed integer keeps the two's complement bits of negative
                // samples; Put then takes the low two bytes.
                Put(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 32767.0))), 2);
            }
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace wexlo::testing
