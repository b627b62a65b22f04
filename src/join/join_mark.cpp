/*
 * Writes the mark of a finished WAV join and tells, for a file already at an output name, whether
 * its mark still fits. existingOutputAt picks the check by the file's first four bytes: a WAV mark
 * is held against the length of the data chunk, a FLAC mark against the MD5 in the stream's
 * header. appendWavJoinMark writes the very body that wavMarkFits reads, so a change of layout has
 * to be made in both. Whatever can't be read or matched counts as Foreign, which keeps a join from
 * replacing it unasked.
 */
#include "join/join_mark.h"

#include <FLAC/metadata.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "wav/chunk_walker.h"

namespace wexlo {

namespace {

constexpr char kWavMarkId[5] = "wxjn";
constexpr char kWavMarkText[9] = "5.1 join";
constexpr std::size_t kWavMarkBody = 8 + 8;  // the text and the data length

// Starts at the highest byte and shifts it up as the lower ones follow: bytes 34 12 (hex) give
// 0x1234. A count above 8 would push the top bytes out.
std::uint64_t loadLe(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

void storeLe(unsigned char* bytes, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool wavMarkFits(const std::string& path) {
    ChunkWalker walker(path);
    if (!walker.HasSource() || std::memcmp(walker.TopFormType(), "WAVE", 4) != 0) return false;
    if (!walker.Descend("data")) return false;
    const std::uint64_t length = walker.TopLength();
    // Bytes from the start of the samples to the end of the file, to compare with the length the
    // chunk claims.
    const std::int64_t present = walker.Source().Size() - walker.TopDataStart();
    if (present < 0 || length > static_cast<std::uint64_t>(present)) return false;  // cut short
    // Leaves the data chunk so that the search goes on behind the samples, where the mark is
    // appended.
    walker.Ascend();
    if (!walker.Descend(kWavMarkId) || walker.TopLength() != kWavMarkBody) return false;
    unsigned char body[kWavMarkBody];
    if (walker.Source().Read(body, sizeof body) != sizeof body) return false;
    // Compares the 8 letters without the terminating zero, which is not stored, then the recorded
    // length with the present one.
    return std::memcmp(body, kWavMarkText, 8) == 0 && loadLe(body + 8, 8) == length;
}

bool flacMarkFits(const std::string& path) {
    FLAC__StreamMetadata info;
    if (!FLAC__metadata_get_streaminfo(path.c_str(), &info)) return false;
    std::array<std::uint8_t, 16> md5{};
    std::memcpy(md5.data(), info.data.stream_info.md5sum, md5.size());
    // A stream written without an MD5 (all zero) carries no mark that could fit.
    if (flacJoinValue(md5) == kFlacJoinPlaceholder) return false;
    // libFLAC allocates this block and the caller owns it, so it is deleted below once the
    // comments have been searched.
    FLAC__StreamMetadata* tags = nullptr;
    if (!FLAC__metadata_get_tags(path.c_str(), &tags) || tags == nullptr) return false;
    const std::string wanted = std::string(kFlacJoinTag) + "=" + flacJoinValue(md5);
    bool fits = false;
    const FLAC__StreamMetadata_VorbisComment& comments = tags->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < comments.num_comments && !fits; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        // Comment entries carry their length, so that is compared first, then every byte,
        // including the case of the name and of the hex digits.
        fits = entry.length == wanted.size() && std::memcmp(entry.entry, wanted.data(), wanted.size()) == 0;
    }
    FLAC__metadata_object_delete(tags);
    return fits;
}

}  // namespace

// The upper half of each byte comes first, so 0x0A becomes "0a".
std::string flacJoinValue(const std::array<std::uint8_t, 16>& md5) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : md5) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

ExistingOutput existingOutputAt(const std::string& path) {
    // Only ENOENT means the name is free. Other failures, such as a directory that may not be
    // searched, leave open what is there and count as Foreign.
    struct stat info {};
    // Through links: a join writes a link's target, so the target is what it would replace.
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? ExistingOutput::None : ExistingOutput::Foreign;
    // Tested before fopen, since opening a named pipe for reading could block.
    if (!S_ISREG(info.st_mode)) return ExistingOutput::Foreign;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return ExistingOutput::Foreign;
    char magic[4] = {};
    const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    if (!read) return ExistingOutput::Foreign;
    if (std::memcmp(magic, "fLaC", 4) == 0) {
        return flacMarkFits(path) ? ExistingOutput::EarlierJoin : ExistingOutput::Foreign;
    }
    if (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "RF64", 4) == 0) {
        return wavMarkFits(path) ? ExistingOutput::EarlierJoin : ExistingOutput::Foreign;
    }
    return ExistingOutput::Foreign;
}

bool joinMayReplace(const std::string& path) { return existingOutputAt(path) != ExistingOutput::Foreign; }

bool appendWavJoinMark(const std::string& path) {
    // "r+b" opens the existing file for update without emptying it.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) return false;
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);  // a device written directly: nothing there to keep or recognise
        return true;
    }
    // Enough for the RF64 case: 12 bytes of file header, 8 of the ds64 chunk's header, and the
    // 64-bit RIFF length at offset 20.
    unsigned char head[28];
    bool ok = std::fread(head, 1, sizeof head, file) == sizeof head && fseeko(file, 0, SEEK_END) == 0;
    const off_t end = ok ? ftello(file) : -1;
    ok = ok && end >= 0;
    const bool rf64 = ok && std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 12, "ds64", 4) == 0;
    if (!ok || (!rf64 && std::memcmp(head, "RIFF", 4) != 0)) {
        std::fclose(file);
        errno = ok ? EINVAL : EIO;
        return false;
    }
    // Measured by the same walker that wavMarkFits uses, and before anything is appended.
    const std::uint64_t dataLength = [&] {
        ChunkWalker walker(path);
        return walker.HasSource() && walker.Descend("data") ? walker.TopLength() : 0;
    }();
    // The samples end the file; the join's layouts pad them to an even length already.
    const std::uint64_t pad = static_cast<std::uint64_t>(end) % 2;
    // The file's new size less the 8 bytes that the RIFF length leaves out. A file of 1044 bytes
    // grows by 24 to 1068, and the length becomes 1060.
    const std::uint64_t riffLength = static_cast<std::uint64_t>(end) + pad + 8 + kWavMarkBody - 8;
    // A plain RIFF file has only 32 bits for its length. Left unmarked, the file will count as
    // Foreign to a later join.
    if (!rf64 && riffLength > 0xFFFFFFFEull) {
        std::fclose(file);
        return true;
    }
    // Zeroed, so when the file's length is odd the first byte serves as the pad and the chunk
    // starts one byte later.
    unsigned char chunk[1 + 8 + kWavMarkBody] = {};
    unsigned char* at = chunk + pad;
    std::memcpy(at, kWavMarkId, 4);
    storeLe(at + 4, kWavMarkBody, 4);
    std::memcpy(at + 8, kWavMarkText, 8);
    storeLe(at + 16, dataLength, 8);
    const std::size_t size = pad + 8 + kWavMarkBody;
    // Lands at the end of the file, where the seek above left the position. That seek is also what
    // C requires between reading and writing on one stream.
    ok = std::fwrite(chunk, 1, size, file) == size;
    unsigned char length[8];
    if (rf64) {
        storeLe(length, riffLength, 8);
        ok = ok && fseeko(file, 20, SEEK_SET) == 0 && std::fwrite(length, 1, 8, file) == 8;
    } else {
        storeLe(length, riffLength, 4);
        ok = ok && fseeko(file, 4, SEEK_SET) == 0 && std::fwrite(length, 1, 4, file) == 4;
    }
    // The call stands before "&& ok" here and in the return, so the stream is flushed and closed
    // even after an earlier write failed.
    ok = std::fflush(file) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

}  // namespace wexlo
