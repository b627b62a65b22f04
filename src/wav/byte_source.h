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

// A file opened "rb", read through a large stdio buffer.
class FileSource : public ByteSource {
public:
    // Gives nullptr when the file cannot be opened or its size cannot be found.
    static std::unique_ptr<FileSource> Open(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t Read(void* destination, std::size_t count) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override;
    std::int64_t Size() const override { return size_; }

private:
    FileSource(std::FILE* file, std::unique_ptr<char[]> buffer, std::int64_t size);

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;  // must outlive file_: stdio uses it until fclose
    std::int64_t size_;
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

// Size of the stdio buffers given to inputs and outputs: big enough that the
// per-block reads and writes reach the kernel in few large calls.
inline constexpr std::size_t kStreamBufferSize = 256 * 1024;

}  // namespace wexlo
