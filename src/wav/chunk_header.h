#pragma once
// One RIFF chunk header as read from an input.

#include <cstdint>

namespace wexlo {

class ByteSource;

struct ChunkHeader {
    char name[5] = {};      // identifier as read, such as "fmt " or "data"
    std::uint32_t length = 0;  // for "RIFF" and "LIST": the bytes after the form type
    char formType[5] = {};  // form type of "RIFF" and "LIST"; empty otherwise
    // Positions are 64-bit so that lengths near 4 GiB cannot wrap them.
    std::int64_t dataStart = 0;  // first byte after the header (and form type)
    std::int64_t dataEnd = 0;    // dataStart + length, rounded up to an even position
};

// Reads a chunk header at the current position. False when the input ended first.
bool ReadChunkHeader(ByteSource& source, ChunkHeader& header);

}  // namespace wexlo
