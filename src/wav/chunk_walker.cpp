#include "wav/chunk_walker.h"

#include <cstring>

namespace wexlo {

namespace {

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsContainer(const char* name) {
    return std::memcmp(name, "RIFF", 4) == 0 || std::memcmp(name, "LIST", 4) == 0;
}

}  // namespace

bool ReadChunkHeader(ByteSource& source, ChunkHeader& header) {
    unsigned char raw[8];
    if (source.Read(raw, sizeof raw) != sizeof raw) return false;
    header = ChunkHeader{};
    std::memcpy(header.name, raw, 4);
    header.length = LittleEndian32(raw + 4);
    if (IsContainer(header.name)) {
        if (source.Read(header.formType, 4) != 4) return false;
        // A container too short to hold its own form type counts as empty
        // rather than wrapping round to a length of nearly 4 GiB.
        header.length = header.length >= 4 ? header.length - 4 : 0;
    }
    header.dataStart = source.Tell();
    header.dataEnd = header.dataStart + header.length;
    if (header.dataEnd % 2 != 0) ++header.dataEnd;  // chunks start at even positions
    return true;
}

ChunkWalker::ChunkWalker(const std::string& path) : source_(FileSource::Open(path)) {
    DropSourceUnlessRiff();
}

ChunkWalker::ChunkWalker(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    DropSourceUnlessRiff();
}

void ChunkWalker::DropSourceUnlessRiff() {
    if (source_ && !Restart()) {
        source_.reset();
        stack_.clear();
    }
}

bool ChunkWalker::Restart() {
    stack_.clear();
    if (!source_ || !source_->Seek(0)) return false;
    ChunkHeader header;
    if (!ReadChunkHeader(*source_, header) || std::memcmp(header.name, "RIFF", 4) != 0) return false;
    stack_.push_back(header);
    return true;
}

bool ChunkWalker::Descend(const char* name) {
    if (stack_.empty()) return false;
    const ChunkHeader top = stack_.back();
    if (!source_->Seek(top.dataStart)) return false;
    const std::int64_t fileSize = source_->Size();
    std::int64_t position = top.dataStart;
    while (position < top.dataEnd && position < fileSize) {
        ChunkHeader header;
        if (!ReadChunkHeader(*source_, header)) break;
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

std::uint32_t ChunkWalker::TopLength() const { return stack_.empty() ? 0 : stack_.back().length; }

std::int64_t ChunkWalker::TopDataStart() const { return stack_.empty() ? 0 : stack_.back().dataStart; }

}  // namespace wexlo
