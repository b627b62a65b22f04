#include "wav/byte_source.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace wexlo {

std::unique_ptr<FileSource> FileSource::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(fd, size));
}

// Without the buffer every small read goes to the kernel; that only costs speed.
FileSource::FileSource(int fd, std::int64_t size)
    : fd_(fd), size_(size), buffer_(new (std::nothrow) unsigned char[kStreamBufferSize]) {}

FileSource::~FileSource() { close(fd_); }

// One read call that gives up only at the end of the file or on an error.
std::size_t FileSource::ReadFile(unsigned char* destination, std::size_t count) {
    for (;;) {
        const ssize_t got = read(fd_, destination, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

std::size_t FileSource::Read(void* destination, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t done = std::min(count, end_ - next_);
    if (done > 0) std::memcpy(out, buffer_.get() + next_, done);
    next_ += done;
    while (done < count) {
        // What a large read still needs comes straight from the file, however
        // little, so that the next large read finds the buffer empty too.
        const std::size_t want = count - done;
        std::size_t got = 0;
        if (count >= kDirectReadSize || !buffer_) {
            next_ = end_ = 0;  // the buffer no longer holds the bytes before position_
            got = ReadFile(out + done, want);
        } else {
            next_ = 0;
            end_ = ReadFile(buffer_.get(), fill_);
            fill_ = std::min(2 * fill_, kStreamBufferSize);
            got = std::min(want, end_);
            std::memcpy(out + done, buffer_.get(), got);
            next_ = got;
        }
        if (got == 0) break;
        done += got;
    }
    position_ += static_cast<std::int64_t>(done);
    return done;
}

// A position inside what the buffer holds costs no call: the chunk walker
// skips short chunks this way while it looks for the samples.
bool FileSource::Seek(std::int64_t position) {
    if (position < 0) return false;
    const std::int64_t bufferStart = position_ - static_cast<std::int64_t>(next_);
    if (position >= bufferStart && position <= position_ + static_cast<std::int64_t>(end_ - next_)) {
        next_ = static_cast<std::size_t>(position - bufferStart);
        position_ = position;
        return true;
    }
    if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) != position) return false;
    next_ = end_ = 0;
    fill_ = kFirstFill;
    position_ = position;
    return true;
}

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
