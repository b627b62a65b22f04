#pragma once
// Walks the chunk structure of a RIFF input. Owns the input's bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wav/byte_source.h"
#include "wav/chunk_header.h"

namespace wexlo {

class ChunkWalker {
public:
    // Opens the path. The walker has no source when the file cannot be opened
    // or does not begin with a "RIFF" (or "RF64") header.
    explicit ChunkWalker(const std::string& path);
    // Same for bytes from elsewhere; a null source gives a walker without source.
    explicit ChunkWalker(std::unique_ptr<ByteSource> source);

    bool HasSource() const { return source_ != nullptr; }
    ByteSource& Source() { return *source_; }

    // Back to the outer "RIFF" chunk at position 0.
    bool Restart();
    // Finds a direct sub-chunk of the top chunk by name and enters it; the
    // position is then its first data byte. Chunk order does not matter.
    bool Descend(const char* name);
    // Leaves the top chunk (never the outer one) and moves to its end.
    bool Ascend();

    const char* TopName() const;
    const char* TopFormType() const;
    std::uint64_t TopLength() const;
    // True for an RF64 file: the "ds64" chunk was read.
    bool HasLargeLengths() const { return large_.has_value(); }
    // First data byte of the top chunk; 0 with an empty stack.
    std::int64_t TopDataStart() const;

private:
    void DropSourceUnlessRiff();
    void ReadLargeLengths();

    std::unique_ptr<ByteSource> source_;
    std::vector<ChunkHeader> stack_;
    std::optional<LargeLengths> large_;
};

}  // namespace wexlo
