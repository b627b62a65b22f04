/*
 * Lays out and reads PCM files by fixed offsets in a 44-byte header, with the numbers going
 * through one pair of little-endian helpers. Each file is built or read as one whole string. The
 * sample prediction at the end touches no file.
 */
#include "wav_samples.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wexlo::testing {
namespace {

// Lowest byte first; bytes beyond the count are dropped, so -2 in two bytes becomes FE FF.
void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The unsigned char step keeps bytes from 0x80 up from sign-extending over the higher ones; at()
// throws past the end.
std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in.at(at + i))) << (8 * i);
    return value;
}

}  // namespace

void writePcm(const std::string& path, std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
              const std::vector<int>& samples) {
    const std::uint32_t width = bitsPerSample / 8u;
    const std::uint32_t dataLength = static_cast<std::uint32_t>(samples.size()) * width;
    std::string out = "RIFF";
    // The RIFF length leaves out its own id and length field: 44 - 8 = 36.
    put(out, dataLength + 36, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, channels, 2);
    put(out, sampleRate, 4);
    put(out, sampleRate * channels * width, 4);
    put(out, channels * width, 2);
    put(out, bitsPerSample, 2);
    out += "data";
    put(out, dataLength, 4);
    for (int sample : samples) put(out, static_cast<std::uint32_t>(sample), static_cast<int>(width));
    std::ofstream(path, std::ios::binary) << out;
}

PcmFile readPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) throw std::runtime_error("not a WAV file: " + path);
    PcmFile file;
    file.channels = static_cast<std::uint16_t>(get(bytes, 22, 2));
    file.sampleRate = get(bytes, 24, 4);
    file.bytesPerSecond = get(bytes, 28, 4);
    file.blockAlign = static_cast<std::uint16_t>(get(bytes, 32, 2));
    file.bitsPerSample = static_cast<std::uint16_t>(get(bytes, 34, 2));
    const std::uint32_t length = get(bytes, 40, 4);
    const std::size_t width = file.bitsPerSample / 8u;
    // A width of 0 would never advance, so it yields no samples.
    for (std::size_t at = 44; width > 0 && at + width <= 44 + length && at + width <= bytes.size(); at += width) {
        const std::uint32_t raw = get(bytes, at, static_cast<int>(width));
        // Brings back the sign of 16-bit values: 0xFFFE becomes -2.
        file.samples.push_back(width == 2 ? static_cast<std::int16_t>(raw) : static_cast<int>(raw));
    }
    return file;
}

int roundTrip16(int sample) {
    // Single precision can land just below the whole number, and truncation then loses one: 1
    // comes back as 0.
    const float value = static_cast<float>(sample / 32767.0);
    double scaled = static_cast<double>(value) * 32767.0;
    if (scaled > 32767.0) scaled = 32767.0;
    // Reached by -32768, which comes back as -32767.
    if (scaled < -32767.0) scaled = -32767.0;
    return static_cast<int>(scaled);
}

}  // namespace wexlo::testing
