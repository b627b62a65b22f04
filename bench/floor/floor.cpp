// The floor of the default conversion: one pass over a 16-bit stereo input that
// writes the six channel files at once, with plain block reads and writes and
// the same linear arithmetic as the default formulas (the low-pass is a simple
// one-pole filter). bench/compare times it as the I/O limit of the job on this machine.
//
//   wexlo-floor INPUT.wav OUTPUT_BASE   writes OUTPUT_BASE_FL.wav ... OUTPUT_BASE_SR.wav

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFrames = 16384;  // frames per block
constexpr int kOutputs = 6;
constexpr const char* kSuffixes[kOutputs] = {"_FL.wav", "_FR.wav", "_FC.wav", "_LFE.wav", "_SL.wav", "_SR.wav"};
constexpr double kCutOff = 120.0;
constexpr double kDelayMs = 0.08;

std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, out, size);
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, in, size);
        if (put <= 0) return false;
        in += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Finds the data chunk of a 16-bit stereo PCM file; leaves fd at its first sample.
bool openStereo16(int fd, std::uint32_t& rate, std::uint32_t& dataBytes) {
    unsigned char riff[12];
    if (!readAll(fd, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    for (;;) {
        unsigned char header[8];
        if (!readAll(fd, header, sizeof header)) return false;
        const std::uint32_t length = get32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0 && length >= 16) {
            unsigned char format[16];
            if (!readAll(fd, format, sizeof format)) return false;
            if (get16(format) != 1 || get16(format + 2) != 2 || get16(format + 14) != 16) return false;
            rate = get32(format + 4);
            haveFormat = true;
            if (lseek(fd, (length - 16) + (length & 1), SEEK_CUR) < 0) return false;
        } else if (std::memcmp(header, "data", 4) == 0) {
            dataBytes = length;
            return haveFormat;
        } else if (lseek(fd, static_cast<off_t>(length) + (length & 1), SEEK_CUR) < 0) {
            return false;
        }
    }
}

void monoHeader(unsigned char* h, std::uint32_t rate, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, dataBytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 1);
    put32(h + 24, rate);
    put32(h + 28, rate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

// Limited to -1..+1 and truncated toward zero, as the WAV writer does.
std::int16_t toWord(float x) {
    x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    return static_cast<std::int16_t>(x * 32767.0f);
}

// One-pole low-pass: y += k (x - y), with k from the cut-off.
struct LowPass {
    float k;
    float y = 0.0f;
    LowPass(double rate, double cutOff)
        : k(static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutOff / rate))) {}
    void run(const float* x, std::int16_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            y += k * (x[i] - y);
            out[i] = toWord(y);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wexlo-floor INPUT.wav OUTPUT_BASE\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    std::uint32_t rate = 0;
    std::uint32_t dataBytes = 0;
    if (in < 0 || !openStereo16(in, rate, dataBytes)) {
        std::fprintf(stderr, "wexlo-floor: %s is not a 16-bit stereo PCM WAV file\n", argv[1]);
        return 1;
    }
    const std::uint32_t frames = dataBytes / 4;

    std::array<int, kOutputs> out{};
    unsigned char header[44];
    monoHeader(header, rate, frames * 2);
    for (int c = 0; c < kOutputs; ++c) {
        const std::string path = std::string(argv[2]) + kSuffixes[c];
        out[c] = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out[c] < 0 || !writeAll(out[c], header, sizeof header)) {
            std::fprintf(stderr, "wexlo-floor: cannot write %s\n", path.c_str());
            return 1;
        }
    }

    // The surround pair is shifted by the whole samples of the delay, rounded up:
    // side[] keeps the last `delay` values of the block before in front of this one.
    const auto delay = static_cast<std::size_t>(std::ceil(rate * kDelayMs / 1000.0));
    LowPass lowPass(rate, kCutOff);

    std::vector<std::int16_t> samples(2 * kFrames);
    std::vector<float> centre(kFrames);
    std::vector<float> side(delay + kFrames, 0.0f);
    std::vector<std::int16_t> channels(kOutputs * kFrames);
    for (std::uint32_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::size_t>(kFrames, frames - done);
        if (!readAll(in, samples.data(), n * 4)) {
            std::fprintf(stderr, "wexlo-floor: cannot read %s\n", argv[1]);
            return 1;
        }
        std::int16_t* fl = channels.data();
        std::int16_t* fr = fl + kFrames;
        std::int16_t* fc = fr + kFrames;
        std::int16_t* lfe = fc + kFrames;
        std::int16_t* sl = lfe + kFrames;
        std::int16_t* sr = sl + kFrames;
        float* sideNow = side.data() + delay;
        for (std::size_t i = 0; i < n; ++i) {
            const float l = samples[2 * i] * (1.0f / 32767.0f);
            const float r = samples[2 * i + 1] * (1.0f / 32767.0f);
            fl[i] = toWord(0.325f * l - 0.175f * r);
            fr[i] = toWord(0.325f * r - 0.175f * l);
            centre[i] = 0.5f * l + 0.5f * r;
            fc[i] = toWord(centre[i]);
            sideNow[i] = 0.5f * l - 0.5f * r;
        }
        for (std::size_t i = 0; i < n; ++i) {
            sl[i] = toWord(side[i]);
            sr[i] = toWord(-side[i]);
        }
        std::copy(side.begin() + static_cast<std::ptrdiff_t>(n), side.begin() + static_cast<std::ptrdiff_t>(n + delay),
                  side.begin());
        lowPass.run(centre.data(), lfe, n);
        for (int c = 0; c < kOutputs; ++c) {
            if (!writeAll(out[c], channels.data() + c * kFrames, n * 2)) {
                std::fprintf(stderr, "wexlo-floor: cannot write channel %d\n", c);
                return 1;
            }
        }
        done += static_cast<std::uint32_t>(n);
    }
    for (int fd : out) {
        if (close(fd) != 0) return 1;
    }
    close(in);
    return 0;
}
