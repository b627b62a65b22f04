#include "ops/speaker_patch.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "wav/wave_format.h"

namespace wexlo {
namespace {

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool setSpeakerMaskInPlace(const std::string& path, std::uint32_t mask) {
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "r+b"));
    if (!file) return false;
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file.get()) != sizeof riff) return false;
    if ((std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff, "RF64", 4) != 0) ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return false;
    }
    // The "fmt " chunk comes before the samples in every file a program writes;
    // the walk stops at "data", whose length may be a placeholder in RF64.
    for (;;) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
        const std::uint32_t length = le32(header + 4);
        if (std::memcmp(header, "data", 4) == 0) return false;
        if (std::memcmp(header, "fmt ", 4) != 0) {
            if (std::fseek(file.get(), static_cast<long>(length + (length & 1)), SEEK_CUR) != 0) return false;
            continue;
        }
        unsigned char fmt[40];
        const std::size_t wanted = length < sizeof fmt ? length : sizeof fmt;
        if (std::fread(fmt, 1, wanted, file.get()) != wanted) return false;
        const bool extensible = wanted >= 40 && (fmt[0] | fmt[1] << 8) == kTagExtensible;
        if (!extensible) return true;
        // The mask lies 20 bytes into the chunk; the position is after the bytes just read.
        if (std::fseek(file.get(), -static_cast<long>(wanted) + 20, SEEK_CUR) != 0) return false;
        const unsigned char bytes[4] = {static_cast<unsigned char>(mask), static_cast<unsigned char>(mask >> 8),
                                        static_cast<unsigned char>(mask >> 16), static_cast<unsigned char>(mask >> 24)};
        if (std::fwrite(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) return false;
        return std::fclose(file.release()) == 0;
    }
}

}  // namespace wexlo
