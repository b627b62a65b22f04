#pragma once
// Where an input's bytes come from: a file on disk, or a block of memory (tests, fuzzing).
// The chunk walker and the sample reads only ever read, seek and ask the size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wexlo {

// Size of the buffers of inputs and outputs: big enough that the per-sample
// reads and writes reach the kernel in few large calls.
inline constexpr std::size_t kStreamBufferSize = 256 * 1024;
// The first filling of an input's buffer.
inline constexpr std::size_t kFirstFill = 4096;

// Reads of at least this many bytes take what the buffer holds and the rest
// straight from the file.
inline constexpr std::size_t kDirectReadSize = 16 * 1024;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to count bytes at the current position; gives how many arrived.
    virtual std::size_t Read(void* destination, std::size_t count) = 0;
    // Moves to an absolute position; positions past the end are allowed (reads there give 0 bytes).
    virtual bool Seek(std::int64_t position) = 0;
    virtual std::int64_t Tell() const = 0;
    // Size of the whole input, taken once when it was opened.
    virtual std::int64_t Size() const = 0;
};

// A file opened for reading, with a buffer of its own: small reads (chunk
// headers, single samples) come from the buffer, and reads of a whole block go
// from the kernel straight into the caller's memory, with no second copy.
// The buffer is filled with a few kilobytes first and twice as many each time
// small reads go on, so that reading a header and then moving on in the file
// (as a reader of one stretch does) costs little more than the header.
class FileSource : public ByteSource {
public:
    // Gives nullptr when the file cannot be opened or its size cannot be found.
    static std::unique_ptr<FileSource> Open(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t Read(void* destination, std::size_t count) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return size_; }

private:
    FileSource(int fd, std::int64_t size);
    std::size_t ReadFile(unsigned char* destination, std::size_t count);

    int fd_;
    std::int64_t size_;
    std::int64_t position_ = 0;  // of the next byte Read gives
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t next_ = 0;  // buffer_[next_, end_) holds the bytes from position_ on
    std::size_t end_ = 0;
    std::size_t fill_ = kFirstFill;  // bytes the next filling of the buffer asks for
};

// A private copy of a block of bytes.
class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size);

    std::size_t Read(void* destination, std::size_t count) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
    std::int64_t position_ = 0;
};

}  // namespace wexlo
