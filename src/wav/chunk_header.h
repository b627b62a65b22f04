#pragma once
// One RIFF chunk header as read from an input.

#include <cstdint>
#include <vector>

namespace wexlo {

class ByteSource;

struct ChunkHeader {
    char name[5] = {};           // identifier as read, such as "fmt " or "data"
    std::uint64_t length = 0;    // for "RIFF", "RF64" and "LIST": the bytes after the form type
    char formType[5] = {};       // form type of "RIFF", "RF64" and "LIST"; empty otherwise
    std::int64_t dataStart = 0;  // first byte after the header (and form type)
    std::int64_t dataEnd = 0;    // dataStart + length, rounded up to an even position
};

// The 64-bit lengths of an RF64 file, from its "ds64" chunk. A chunk whose
// 32-bit length is 0xFFFFFFFF takes its length from here.
struct LargeLengths {
    struct Entry {
        char name[4];
        std::uint64_t length;
    };
    std::uint64_t riff = 0;
    std::uint64_t data = 0;
    std::vector<Entry> table;  // other chunks larger than 32 bits hold
};

// A length no file reaches: what 0xFFFFFFFF stands for when a streaming writer
// never came back to fill in the real length. Readers stop at the end of the file.
inline constexpr std::uint64_t kUnknownLength = std::uint64_t{1} << 62;

// Reads a chunk header at the current position. False when the input ended first.
// With large lengths, a 32-bit length of 0xFFFFFFFF is replaced from them.
bool ReadChunkHeader(ByteSource& source, ChunkHeader& header, const LargeLengths* large = nullptr);

}  // namespace wexlo
