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

// Text that does not start with a number leaves the result at zero, because from_chars does not
// touch its output on failure. Trailing characters are ignored.
template <typename Number>
Number ParseNumber(const std::string& text) {
    Number value{};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

StreamFacts ProbeStream(const std::string& file, const std::filesystem::path& scratch) {
    const ProcessResult probe =
        RunProcess({WEXLO_FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries",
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
    const ProcessResult decode =
        RunProcess({WEXLO_FFMPEG, "-v", "error", "-y", "-i", file, "-f", "s16le", "-c:a", "pcm_s16le", raw}, scratch);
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

namespace {

// Reads bits from the front of a byte buffer, most significant first.
class BitReader {
public:
    BitReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    unsigned Take(unsigned count) {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i, ++position_) {
            const std::size_t byte = position_ / 8;
            // Past the end of the buffer the bits read as 0, so a header cut short needs no length
            // check of its own.
            const unsigned bit = byte < size_ ? (bytes_[byte] >> (7 - position_ % 8)) & 1u : 0u;
            value = (value << 1) | bit;
        }
        return value;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Indexed by the size code without its lowest bit, in kb/s; codes 28 and 29 both give 448.
constexpr int kFrameBitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                    192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr long kFrameRates[3] = {48000, 44100, 32000};

}  // namespace

std::vector<int> FrameDialNorms(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> dialNorms;
    std::size_t at = 0;
    while (at < bytes.size()) {
        BitReader bits(bytes.data() + at, bytes.size() - at);
        if (bits.Take(16) != 0x0B77) {
            ADD_FAILURE() << "no AC3 sync word at byte " << at;
            break;
        }
        bits.Take(16);  // crc1
        const unsigned fscod = bits.Take(2);
        const unsigned frmsizecod = bits.Take(6);
        // Guards both table lookups below: rate code 3 has no entry, and the bit rate table ends
        // at index 18.
        if (fscod > 2 || frmsizecod / 2 >= 19) {
            ADD_FAILURE() << "bad sample rate or frame size code at byte " << at;
            break;
        }
        bits.Take(5);  // bsid
        bits.Take(3);  // bsmod
        const unsigned acmod = bits.Take(3);
        // These fields exist for certain channel modes only, so skipping the wrong number of bits
        // would shift dialNorm. For acmod 7 both level fields are present and dialNorm starts at
        // bit 56.
        if ((acmod & 1) != 0 && acmod != 1) bits.Take(2);  // cmixlev
        if ((acmod & 4) != 0) bits.Take(2);                // surmixlev
        if (acmod == 2) bits.Take(2);                      // dsurmod
        bits.Take(1);                                      // lfeon
        const unsigned dialNorm = bits.Take(5);
        dialNorms.push_back(dialNorm == 0 ? -31 : -static_cast<int>(dialNorm));

        // 1536 samples a frame at the frame's bit rate, in 16-bit words; at 44.1 kHz
        // an odd size code adds the word that the rounding lost.
        const long rate = kFrameRates[fscod];
        // At 448 kb/s and 48 kHz this is 896 words, so the next frame is 1792 bytes on. At 44.1
        // kHz the division gives 975, and an odd code makes it 976.
        const long words = kFrameBitRates[frmsizecod / 2] * 1000L * 1536 / (rate * 16) +
                           (rate == 44100 ? static_cast<long>(frmsizecod & 1) : 0);
        at += static_cast<std::size_t>(words) * 2;
    }
    return dialNorms;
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
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

}  // namespace wexlo::testing
