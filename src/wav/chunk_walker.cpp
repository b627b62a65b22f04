#include "wav/chunk_walker.h"

#include <cstring>

namespace wexlo {

namespace {

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t LittleEndian64(const unsigned char* bytes) {
    return LittleEndian32(bytes) | static_cast<std::uint64_t>(LittleEndian32(bytes + 4)) << 32;
}

bool Is(const char* name, const char* id) { return std::memcmp(name, id, 4) == 0; }

// RF64 is the RIFF of files past 4 GiB; BW64 is the same layout under the
// name later broadcast rules gave it.
bool IsLargeRiff(const char* name) { return Is(name, "RF64") || Is(name, "BW64"); }

bool IsContainer(const char* name) { return Is(name, "RIFF") || Is(name, "LIST") || IsLargeRiff(name); }

// What a 32-bit length of 0xFFFFFFFF stands for: the 64-bit length an RF64
// file keeps for the chunk, or, from a streaming writer that never came back
// to fill it in, a length that runs to the end of the file.
std::uint64_t LongLength(const char* name, const LargeLengths* large) {
    std::uint64_t length = 0;
    if (large != nullptr) {
        if (IsContainer(name) && !Is(name, "LIST")) {
            length = large->riff;
        } else if (Is(name, "data")) {
            length = large->data;
        } else {
            for (const LargeLengths::Entry& entry : large->table)
                if (std::memcmp(entry.name, name, 4) == 0) length = entry.length;
        }
    }
    return length == 0 || length > kUnknownLength ? kUnknownLength : length;
}

}  // namespace

bool ReadChunkHeader(ByteSource& source, ChunkHeader& header, const LargeLengths* large) {
    unsigned char raw[8];
    if (source.Read(raw, sizeof raw) != sizeof raw) return false;
    header = ChunkHeader{};
    std::memcpy(header.name, raw, 4);
    header.length = LittleEndian32(raw + 4);
    if (header.length == 0xFFFFFFFF) header.length = LongLength(header.name, large);
    if (IsContainer(header.name)) {
        if (source.Read(header.formType, 4) != 4) return false;
        // A container too short to hold its own form type counts as empty
        // rather than wrapping round to a length of nearly 2^64.
        header.length = header.length >= 4 ? header.length - 4 : 0;
    }
    header.dataStart = source.Tell();
    header.dataEnd = header.dataStart + static_cast<std::int64_t>(header.length);
    if (header.dataEnd % 2 != 0) ++header.dataEnd;  // chunks start at even positions
    return true;
}

ChunkWalker::ChunkWalker(const std::string& path) : source_(FileSource::Open(path)) { DropSourceUnlessRiff(); }

ChunkWalker::ChunkWalker(std::unique_ptr<ByteSource> source) : source_(std::move(source)) { DropSourceUnlessRiff(); }

void ChunkWalker::DropSourceUnlessRiff() {
    if (source_ && !Restart()) {
        source_.reset();
        stack_.clear();
    }
}

bool ChunkWalker::Restart() {
    stack_.clear();
    if (!source_ || !source_->Seek(0)) return false;
    large_.reset();
    ChunkHeader header;
    if (!ReadChunkHeader(*source_, header)) return false;
    if (IsLargeRiff(header.name)) {
        // The lengths of an RF64 file are in its first chunk; the outer one's
        // own length is among them.
        ReadLargeLengths();
        if (!source_->Seek(0) || !ReadChunkHeader(*source_, header, large_ ? &*large_ : nullptr)) return false;
    } else if (!Is(header.name, "RIFF")) {
        return false;
    }
    stack_.push_back(header);
    return true;
}

// At the first byte after the outer form type. A file without a readable
// "ds64" keeps no lengths: its 0xFFFFFFFF fields then run to the end of the file.
void ChunkWalker::ReadLargeLengths() {
    ChunkHeader ds64;
    unsigned char fields[28];
    const std::int64_t fileSize = source_->Size();
    if (!ReadChunkHeader(*source_, ds64) || !Is(ds64.name, "ds64") || ds64.length < 24 || ds64.dataEnd > fileSize + 1)
        return;
    const std::size_t wanted = ds64.length >= 28 ? 28 : 24;
    if (source_->Read(fields, wanted) != wanted) return;
    LargeLengths large;
    large.riff = LittleEndian64(fields);
    large.data = LittleEndian64(fields + 8);
    // The table names other chunks too long for 32 bits; its length is checked
    // against the chunk, and a sane file has a handful of entries at most.
    constexpr std::uint64_t kMostEntries = 64;
    const std::uint64_t room = (ds64.length - wanted) / 12;
    std::uint64_t entries = wanted == 28 ? LittleEndian32(fields + 24) : 0;
    if (entries > room) entries = room;
    if (entries > kMostEntries) entries = kMostEntries;
    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char raw[12];
        if (source_->Read(raw, sizeof raw) != sizeof raw) break;
        LargeLengths::Entry entry{};
        std::memcpy(entry.name, raw, 4);
        entry.length = LittleEndian64(raw + 4);
        large.table.push_back(entry);
    }
    large_ = std::move(large);
}

bool ChunkWalker::Descend(const char* name) {
    if (stack_.empty()) return false;
    const ChunkHeader top = stack_.back();
    if (!source_->Seek(top.dataStart)) return false;
    const std::int64_t fileSize = source_->Size();
    std::int64_t position = top.dataStart;
    while (position < top.dataEnd && position < fileSize) {
        ChunkHeader header;
        if (!ReadChunkHeader(*source_, header, large_ ? &*large_ : nullptr)) break;
        if (std::memcmp(header.name, name, 4) == 0) {
            stack_.push_back(header);
            return true;
        }
        // A length that runs past the parent or the file (a truncated file, or
        // garbage after the last chunk) ends the search here.
        if (header.dataEnd > top.dataEnd || header.dataEnd > fileSize) break;
        if (!source_->Seek(header.dataEnd)) return false;
        position = header.dataEnd;
    }
    source_->Seek(top.dataStart);
    return false;
}

bool ChunkWalker::Ascend() {
    if (stack_.size() < 2) return false;
    if (!source_->Seek(stack_.back().dataEnd)) return false;
    stack_.pop_back();
    return true;
}

const char* ChunkWalker::TopName() const { return stack_.empty() ? nullptr : stack_.back().name; }

const char* ChunkWalker::TopFormType() const { return stack_.empty() ? nullptr : stack_.back().formType; }

std::uint64_t ChunkWalker::TopLength() const { return stack_.empty() ? 0 : stack_.back().length; }

std::int64_t ChunkWalker::TopDataStart() const { return stack_.empty() ? 0 : stack_.back().dataStart; }

}  // namespace wexlo
