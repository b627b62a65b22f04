/*
 * Gives the WAV tests one way to run the same bytes through a WaveFile from disk or from memory,
 * and to pick little-endian header fields out of a byte vector.
 */
#pragma once
// Opening built bytes through a real file or the memory source, and reading
// back what an output wrote.

#include <memory>
#include <string>

#include "riff_builder.h"
#include "temp_dir.h"
#include "wav/byte_source.h"
#include "wav/wave_file.h"

namespace wexlo::testing {

enum class Via { File, Memory };

inline const char* ViaName(Via via) { return via == Via::File ? "File" : "Memory"; }

// Via::File always writes the same name, so two waves opened from one dir must be given the same
// bytes.
inline bool OpenBytes(WaveFile& wave, const Bytes& bytes, Via via, const TempDir& dir) {
    if (via == Via::Memory) return wave.OpenInput(std::make_unique<MemorySource>(bytes.data(), bytes.size()));
    const std::string path = dir.file("input.wav");
    if (!WriteBytesTo(path, bytes)) return false;
    return wave.OpenInput(path);
}

// Lowest byte first: 78 56 34 12 gives 0x12345678. at() throws past the end, so a short header
// fails the test.
inline std::uint32_t Le32(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

inline std::uint16_t Le16(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

}  // namespace wexlo::testing
