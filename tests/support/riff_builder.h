#pragma once
// Builds RIFF files byte by byte, well-formed or not: the tests and the fuzz
// seed generator describe odd chunk layouts with it.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace wexlo::testing {

using Bytes = std::vector<std::uint8_t>;

inline void Append16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Append32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void AppendId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct ChunkOptions {
    std::optional<std::uint32_t> length;  // the length field, when it should lie
    bool pad = true;                      // the pad byte after an odd-length body
};

// name, length, body, and the pad byte when the body is odd.
inline Bytes Chunk(const char* name, const Bytes& body, ChunkOptions options = {}) {
    Bytes out;
    AppendId(out, name);
    Append32(out, options.length.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    if (options.pad && body.size() % 2 != 0) out.push_back(0);
    return out;
}

// A "RIFF" or "LIST" container: the length counts the form type.
inline Bytes Container(const char* name, const char* form, const Bytes& body,
                       std::optional<std::uint32_t> length = std::nullopt) {
    Bytes out;
    AppendId(out, name);
    Append32(out, length.value_or(static_cast<std::uint32_t>(body.size() + 4)));
    AppendId(out, form);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Riff(const Bytes& body, std::optional<std::uint32_t> length = std::nullopt) {
    return Container("RIFF", "WAVE", body, length);
}

struct Format {
    std::uint16_t tag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::size_t size = 16;  // 14, 16, 18, 40 ...: longer forms are zero-filled beyond the fields
    // Extensible headers (tag 0xFFFE, size of at least 40): the extension.
    std::uint16_t sub = 1;    // the tag in the sub-format GUID
    std::uint16_t valid = 0;  // valid bits; 0 means all of them
    std::uint32_t mask = 0;
};

// The tail that every WAVE sub-format GUID shares after its first two bytes.
inline const Bytes kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The body of a "fmt " chunk with consistent blockAlign and byte rate.
inline Bytes FormatBody(const Format& format) {
    Bytes out;
    const auto align = static_cast<std::uint16_t>(format.channels * ((format.bits + 7) / 8));
    Append16(out, format.tag);
    Append16(out, format.channels);
    Append32(out, format.rate);
    Append32(out, format.rate * align);
    Append16(out, align);
    Append16(out, format.bits);
    if (format.tag == 0xFFFE && format.size >= 40) {
        Append16(out, 22);
        Append16(out, format.valid != 0 ? format.valid : format.bits);
        Append32(out, format.mask);
        Append16(out, format.sub);
        out.insert(out.end(), kGuidTail.begin(), kGuidTail.end());
    }
    out.resize(format.size, 0);
    return out;
}

inline Bytes Words(std::initializer_list<std::int16_t> samples) {
    Bytes out;
    for (std::int16_t s : samples) Append16(out, static_cast<std::uint16_t>(s));
    return out;
}

// The plain layout: RIFF, "fmt ", "data".
inline Bytes SimpleWave(const Format& format, const Bytes& samples) {
    return Riff(Join({Chunk("fmt ", FormatBody(format)), Chunk("data", samples)}));
}

inline bool WriteBytesTo(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline Bytes ReadBytesFrom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace wexlo::testing
