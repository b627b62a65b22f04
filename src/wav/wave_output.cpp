// The output side of WaveFile: creating, the header, closing, and the switch
// to RF64 when the samples outgrow what 32-bit lengths hold.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "wav/byte_source.h"
#include "wav/chunk_walker.h"
#include "wav/wave_file.h"
#include "wav/wave_header.h"

namespace wexlo {

namespace {

bool PutAt(int fd, const unsigned char* bytes, std::size_t count, off_t position) {
    while (count > 0) {
        const ssize_t put = pwrite(fd, bytes, count, position);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
        position += put;
    }
    return true;
}

bool GetAt(int fd, unsigned char* bytes, std::size_t count, off_t position) {
    while (count > 0) {
        const ssize_t got = pread(fd, bytes, count, position);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        count -= static_cast<std::size_t>(got);
        position += got;
    }
    return true;
}

}  // namespace

bool WaveFile::CreateOutput(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) {
        lastError_ = "Couldn't open output file";
        return false;
    }
    writer_ = file;
    writerBuffer_.reset(new (std::nothrow) char[kStreamBufferSize]);
    if (writerBuffer_) std::setvbuf(writer_, writerBuffer_.get(), _IOFBF, kStreamBufferSize);
    dataLength_ = 0;
    headerSize_ = 0;
    if (!WriteHeader(writer_)) return false;
    // The first header goes to disk now, so that a run that stops before Close
    // still leaves a valid (empty) file rather than whatever stdio had flushed.
    if (std::fflush(writer_) != 0) {
        lastError_ = "Error writing header";
        headerDirty_ = true;
        return false;
    }
    return true;
}

bool WaveFile::WriteHeader(std::FILE* file) {
    if (file == nullptr) return false;
    std::vector<unsigned char> header;
    try {
        header = BuildHeader(format_, dataLength_);
    } catch (const std::bad_alloc&) {
        lastError_ = "Error writing header";
        return false;
    }
    // The samples of an output sit right behind its header; a header of another
    // size (the classic one turning into RF64) moves them first.
    if (file == writer_ && headerSize_ != 0 && header.size() != headerSize_ && !MoveSamples(header.size())) {
        lastError_ = "Error writing header";
        return false;
    }
    if (fseeko(file, 0, SEEK_SET) != 0) return false;
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        lastError_ = "Error writing header";
        return false;
    }
    if (file == writer_) {
        headerSize_ = header.size();
        headerDirty_ = false;
        // Further samples go on where the last one ended.
        if (fseeko(file, static_cast<off_t>(headerSize_ + dataLength_), SEEK_SET) != 0) {
            lastError_ = "Error writing header";
            headerDirty_ = true;
            return false;
        }
    }
    return true;
}

// Moves the samples of the output to start at newStart, copying from the end
// when they move back so that no byte is overwritten before it was copied. The
// room is taken from the file system first: a disk that is full fails here,
// before anything has moved.
bool WaveFile::MoveSamples(std::size_t newStart) {
    if (std::fflush(writer_) != 0) return false;
    const int fd = fileno(writer_);
    const auto from = static_cast<off_t>(headerSize_);
    const auto to = static_cast<off_t>(newStart);
    const auto length = static_cast<off_t>(dataLength_);
    if (to > from && posix_fallocate(fd, from + length, to - from) != 0) return false;
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(std::min<off_t>(length, 4 << 20)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto step = static_cast<off_t>(buffer.size());
    for (off_t done = 0; done < length; done += step) {
        const off_t count = std::min(step, length - done);
        const off_t offset = to > from ? length - done - count : done;
        if (!GetAt(fd, buffer.data(), static_cast<std::size_t>(count), from + offset) ||
            !PutAt(fd, buffer.data(), static_cast<std::size_t>(count), to + offset))
            return false;
    }
    if (to < from && ftruncate(fd, to + length) != 0) return false;
    headerSize_ = newStart;
    return true;
}

// The pad byte after odd data, in the layouts that have one; it belongs to no
// sample, so dataLength does not count it.
bool WaveFile::WritePadByte() {
    if (!PadsOddData(format_, dataLength_) || dataLength_ % 2 == 0) return true;
    return fseeko(writer_, static_cast<off_t>(headerSize_ + dataLength_), SEEK_SET) == 0 &&
           std::fputc(0, writer_) != EOF;
}

// The header for the final lengths. When it cannot be written as it should be
// (the samples could not move), the header says "length unknown" instead, which
// readers take as "up to the end of the file": never a length that wrapped.
bool WaveFile::RewriteHeader() {
    if (WriteHeader(writer_) && WritePadByte() && std::fflush(writer_) == 0) return true;
    const std::vector<unsigned char> fallback = BuildStreamingHeader(format_);
    if (fallback.size() == headerSize_ && fseeko(writer_, 0, SEEK_SET) == 0)
        std::fwrite(fallback.data(), 1, fallback.size(), writer_);
    lastError_ = "Error writing header";
    return false;
}

bool WaveFile::Close() {
    if (reader_) {
        reader_.reset();
        return true;
    }
    if (writer_ == nullptr) return true;
    // With a large stream buffer, samples and header reach the disk only when
    // flushed; a failing flush means they were lost, which must not pass as success.
    bool ok = std::fflush(writer_) == 0;
    if (!ok) lastError_ = "Couldn't write samples";
    if (headerDirty_ && !RewriteHeader()) ok = false;
    if (std::fclose(writer_) != 0 && ok) {
        lastError_ = "Couldn't write samples";
        ok = false;
    }
    writer_ = nullptr;
    writerBuffer_.reset();
    return ok;
}

}  // namespace wexlo
