#include "wav/byte_source.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace wexlo {

std::unique_ptr<FileSource> FileSource::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    // Without the buffer stdio falls back to its own default; that only costs speed.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStreamBufferSize]);
    if (buffer) std::setvbuf(file, buffer.get(), _IOFBF, kStreamBufferSize);
    std::int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(file, std::move(buffer), size));
}

FileSource::FileSource(std::FILE* file, std::unique_ptr<char[]> buffer, std::int64_t size)
    : file_(file), buffer_(std::move(buffer)), size_(size) {}

FileSource::~FileSource() { std::fclose(file_); }

std::size_t FileSource::Read(void* destination, std::size_t count) {
    if (count > 2) return std::fread(destination, 1, count, file_);
    // One sample: straight from the stream's buffer, without fread's general path.
    auto* bytes = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        const int c = getc_unlocked(file_);
        if (c == EOF) return i;
        bytes[i] = static_cast<unsigned char>(c);
    }
    return count;
}

bool FileSource::Seek(std::int64_t position) {
    return position >= 0 && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::int64_t FileSource::Tell() const { return ftello(file_); }

MemorySource::MemorySource(const void* data, std::size_t size)
    : bytes_(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size) {}

std::size_t MemorySource::Read(void* destination, std::size_t count) {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (position_ >= size) return 0;
    const std::size_t available = static_cast<std::size_t>(size - position_);
    const std::size_t n = std::min(count, available);
    if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

bool MemorySource::Seek(std::int64_t position) {
    if (position < 0) return false;
    position_ = position;
    return true;
}

}  // namespace wexlo
