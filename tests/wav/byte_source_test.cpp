#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "riff_builder.h"
#include "temp_dir.h"
#include "wav/byte_source.h"

namespace wexlo::testing {
namespace {

// A file of `size` bytes of a pattern that repeats only over long stretches,
// written in `dir`: its bytes, and the file opened as a source (none when it
// could not be written or opened).
struct PatternFile {
    Bytes bytes;
    std::unique_ptr<FileSource> source;
};

PatternFile openPattern(const TempDir& dir, std::size_t size, std::size_t multiplier, unsigned shift) {
    PatternFile file{Bytes(size), nullptr};
    for (std::size_t i = 0; i < size; ++i) file.bytes[i] = static_cast<std::uint8_t>((i * multiplier) ^ (i >> shift));
    const std::string path = dir.file("bytes.bin");
    if (WriteBytesTo(path, file.bytes)) file.source = FileSource::Open(path);
    return file;
}

// A file source serves small reads from its buffer and large ones straight
// from the file; whatever the mix of reads and seeks, it gives the bytes the
// memory source gives for the same contents.
TEST(FileSource, AnyMixOfReadsAndSeeksGivesTheFilesBytes) {
    TempDir dir;
    const PatternFile pattern = openPattern(dir, 3 * kStreamBufferSize + 12345, 131, 9);
    const Bytes& bytes = pattern.bytes;
    FileSource* const file = pattern.source.get();
    ASSERT_NE(file, nullptr);
    MemorySource memory(bytes.data(), bytes.size());
    EXPECT_EQ(file->Size(), memory.Size());

    std::mt19937 random(5);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int step = 0; step < 3000; ++step) {
        const std::uint32_t kind = random() % 8;
        if (kind == 0) {
            // Anywhere, past the end included; often just around where reading stands.
            const std::int64_t near = memory.Tell() + static_cast<std::int64_t>(random() % 200) - 100;
            const std::int64_t to = random() % 2 ? near : static_cast<std::int64_t>(random() % (size + 100));
            ASSERT_EQ(file->Seek(to), memory.Seek(to)) << step;
            ASSERT_EQ(file->Tell(), memory.Tell()) << step;
            continue;
        }
        std::size_t count = 1 + random() % 2;                                         // a sample
        if (kind >= 3) count = random() % kDirectReadSize;                            // below the direct size
        if (kind >= 6) count = kDirectReadSize + random() % (2 * kStreamBufferSize);  // a block
        std::vector<unsigned char> got(count, 0xEE);
        std::vector<unsigned char> expected(count, 0xEE);
        ASSERT_EQ(file->Read(got.data(), count), memory.Read(expected.data(), count)) << step;
        ASSERT_EQ(got, expected) << step;
        ASSERT_EQ(file->Tell(), memory.Tell()) << step;
    }
}

// Small reads one after another fill the buffer a little, then more each
// time, up to its size; after a seek it starts small again. The bytes are the
// file's all the way.
TEST(FileSource, SmallReadsInARowGiveTheFilesBytes) {
    TempDir dir;
    const PatternFile pattern = openPattern(dir, 4 * kStreamBufferSize + 777, 7, 11);
    const Bytes& bytes = pattern.bytes;
    FileSource* const file = pattern.source.get();
    ASSERT_NE(file, nullptr);
    for (std::int64_t start : {std::int64_t{0}, std::int64_t{3 * kStreamBufferSize / 2}}) {
        ASSERT_TRUE(file->Seek(start));
        std::size_t at = static_cast<std::size_t>(start);
        for (std::size_t count = 1; at < bytes.size(); count = count % 61 + 1) {
            unsigned char got[64];
            const std::size_t n = file->Read(got, count);
            ASSERT_EQ(n, std::min(count, bytes.size() - at)) << at;
            ASSERT_TRUE(std::equal(got, got + n, bytes.begin() + static_cast<std::ptrdiff_t>(at))) << at;
            at += n;
        }
        unsigned char past = 0;
        EXPECT_EQ(file->Read(&past, 1), 0u);
    }
}

}  // namespace
}  // namespace wexlo::testing
