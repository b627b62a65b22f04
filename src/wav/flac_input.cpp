/*
 * Opens a path as wave input, turning FLAC into the bytes of a WAV file on the fly and naming the
 * format of input it refuses. The first bytes of the path decide the route: FLAC goes through a
 * ByteSource that puts a built WAV header in front of decoded samples, anything else goes to the
 * WaveFile by path. That source must be opened before it is read, since opening fills the stream
 * properties which all later offset arithmetic uses. Decoding is driven by Read: libFLAC calls
 * back synchronously, the callbacks append to a pending buffer, and Read drains it.
 */
#include "wav/flac_input.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_checks.h"
#include "wav/byte_source.h"
#include "wav/wave_header.h"

namespace wexlo {

namespace {

// The first bytes of the file, as many as there are up to `count`.
std::vector<unsigned char> headOf(const std::string& path, std::size_t count) {
    std::vector<unsigned char> head(count);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    // Shrinks to what was really read, so a short file gives a short vector and later tests can
    // rely on its size.
    head.resize(std::fread(head.data(), 1, count, file));
    std::fclose(file);
    return head;
}

// A head too short to hold the magic at that offset counts as no match, so callers need no length
// test of their own. The length comes from strlen, so a magic cannot contain a zero byte.
bool startsWith(const std::vector<unsigned char>& head, std::size_t at, const char* magic) {
    const std::size_t length = std::strlen(magic);
    return head.size() >= at + length && std::memcmp(head.data() + at, magic, length) == 0;
}

// Where the stream starts: after an ID3v2 tag, whose size is four 7-bit bytes.
std::size_t afterId3(const std::vector<unsigned char>& head) {
    if (!startsWith(head, 0, "ID3") || head.size() < 10) return 0;
    // The top bit of each size byte is masked off. Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257,
    // so the stream starts at 10 + 257 = 267, or at 277 when flag 0x10 announces a 10-byte footer.
    const std::size_t size =
        (head[6] & 0x7Fu) << 21 | (head[7] & 0x7Fu) << 14 | (head[8] & 0x7Fu) << 7 | (head[9] & 0x7Fu);
    return 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
}

bool isFlacHead(const std::string& path) {
    const std::vector<unsigned char> head = headOf(path, 10);
    if (startsWith(head, 0, "fLaC")) return true;
    const std::size_t start = afterId3(head);
    // A start of 0 means there was no tag, and offset 0 has already been tested.
    return start > 0 && startsWith(headOf(path, start + 4), start, "fLaC");
}

// The formats people give in place of a WAV file, by their first bytes.
const char* otherFormatName(const std::vector<unsigned char>& head) {
    if (startsWith(head, 0, "OggS")) return "an Ogg file";
    // An ID3 tag can also precede FLAC, so this answer holds only after isFlacHead has said no.
    // The second test matches the eleven set bits that begin an MPEG audio frame.
    if (startsWith(head, 0, "ID3") || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)) {
        return "an MP3 file";
    }
    if (startsWith(head, 0, "FORM") && (startsWith(head, 8, "AIFF") || startsWith(head, 8, "AIFC"))) {
        return "an AIFF file";
    }
    if (startsWith(head, 4, "ftyp")) return "an MP4 or M4A file";
    if (startsWith(head, 0, "caff")) return "a CAF file";
    if (startsWith(head, 0, "wvpk")) return "a WavPack file";
    if (startsWith(head, 0, "MAC ")) return "an APE file";
    if (startsWith(head, 0, ".snd")) return "an AU file";
    if (startsWith(head, 0, "\x1A\x45\xDF\xA3")) return "a Matroska or WebM file";
    if (head.size() >= 2 && head[0] == 0x0B && head[1] == 0x77) return "an AC3 file";
    return nullptr;
}

// The samples of a FLAC file as the bytes of a WAV file. Reads decode on
// demand; a seek into the samples (the chunk walker only ever goes to their
// start) restarts the decoder at that frame.
class FlacSource : public ByteSource {
public:
    ~FlacSource() override {
        // Deleting the decoder also closes the file it opened.
        if (decoder_ != nullptr) FLAC__stream_decoder_delete(decoder_);
    }

    std::optional<std::string> open(const std::string& path) {
        decoder_ = FLAC__stream_decoder_new();
        if (decoder_ == nullptr) return "Out of memory";
        FLAC__stream_decoder_set_md5_checking(decoder_, false);
        // The decoder keeps this pointer for its callbacks, so the object must stay at the same
        // address while the decoder lives.
        if (FLAC__stream_decoder_init_file(decoder_, path.c_str(), &Write, &Metadata, &Error, this) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            return "Couldn't open file";
        }
        // Metadata runs inside this call; channels_ still being 0 afterwards shows that no stream
        // information arrived.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || failed_ || channels_ == 0) {
            return "a damaged FLAC file (no stream information)";
        }
        if (frames_ == 0) return "a FLAC file whose header gives no length (empty, or written as a stream)";
        // Samples go into the next whole number of bytes: 12 bits into 16, 20 into 24. Write
        // shifts them up by the difference.
        container_ = bits_ <= 8 ? 8 : bits_ <= 16 ? 16 : bits_ <= 24 ? 24 : 32;
        const WaveFormat format =
            WaveFormat::Pcm(static_cast<std::uint16_t>(container_), static_cast<std::uint16_t>(channels_), rate_);
        blockAlign_ = format.blockAlign;
        dataLength_ = frames_ * blockAlign_;
        header_ = BuildHeader(format, dataLength_);
        return std::nullopt;
    }

    std::size_t Read(void* destination, std::size_t count) override {
        auto* out = static_cast<unsigned char*>(destination);
        std::size_t done = 0;
        const auto headerSize = static_cast<std::int64_t>(header_.size());
        while (done < count && position_ < Size()) {
            // One read may cross from the header into the samples: with a 44-byte header, 50 bytes
            // from position 0 take 44 here and 6 in the next round.
            if (position_ < headerSize) {
                const auto take =
                    static_cast<std::size_t>(std::min<std::int64_t>(headerSize - position_, count - done));
                std::memcpy(out + done, header_.data() + position_, take);
                done += take;
                position_ += static_cast<std::int64_t>(take);
                continue;
            }
            const auto at = static_cast<std::uint64_t>(position_ - headerSize);
            // Seek merely records the position, so the decoder is moved here, and only when the
            // wanted offset differs from where it stands. Reading straight through from the start
            // needs no decoder seek.
            if (at != streamAt_ && !seekTo(at)) break;
            if (pendingAt_ == pending_.size() && !decodeMore()) break;
            const std::size_t take = std::min(count - done, pending_.size() - pendingAt_);
            std::memcpy(out + done, pending_.data() + pendingAt_, take);
            pendingAt_ += take;
            streamAt_ += take;
            done += take;
            position_ += static_cast<std::int64_t>(take);
        }
        // Fewer bytes than asked for mean the end of the input or a failed decode.
        return done;
    }

    bool Seek(std::int64_t position) override {
        if (position < 0) return false;
        position_ = position;
        return true;
    }
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(header_.size() + dataLength_); }

private:
    bool seekTo(std::uint64_t at) {
        // Must come before the decoder seek, which already calls Write and so fills pending_.
        pending_.clear();
        pendingAt_ = 0;
        // Rounds down to a whole frame, as the decoder seeks by frame. With blockAlign_ 4, offset
        // 10 gives streamAt_ 8, frame 2, and 2 bytes to skip.
        streamAt_ = at - at % blockAlign_;
        if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR) {
            // After a failed seek libFLAC requires a flush before it decodes again.
            FLAC__stream_decoder_flush(decoder_);
        }
        // The decoder hands over the samples from the target frame on.
        if (!FLAC__stream_decoder_seek_absolute(decoder_, streamAt_ / blockAlign_) || failed_) return false;
        const std::size_t skip = static_cast<std::size_t>(at - streamAt_);
        if (pending_.size() < skip) return false;
        pendingAt_ = skip;
        streamAt_ = at;
        return true;
    }

    // One more frame into pending_; false at the end of the stream or on damage,
    // so that a file shorter than its header says fails the read, not passes as silence.
    bool decodeMore() {
        pending_.clear();
        pendingAt_ = 0;
        while (pending_.empty()) {
            if (failed_ || !FLAC__stream_decoder_process_single(decoder_)) return false;
            // At the end of the stream process_single keeps reporting success without delivering
            // samples, so the loop would not end without this test.
            if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM && pending_.empty()) {
                return false;
            }
        }
        return !failed_;
    }

    // Appends one decoded block to pending_, turning libFLAC's separate channel arrays into
    // interleaved little-endian samples. Read relies on each frame taking exactly blockAlign_
    // bytes.
    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data) {
        auto* self = static_cast<FlacSource*>(data);
        const unsigned shift = self->container_ - self->bits_;
        const std::size_t width = self->container_ / 8;
        const std::size_t start = self->pending_.size();
        self->pending_.resize(start + std::size_t{frame->header.blocksize} * self->channels_ * width);
        unsigned char* at = self->pending_.data() + start;
        for (unsigned i = 0; i < frame->header.blocksize; ++i) {
            for (unsigned c = 0; c < self->channels_; ++c) {
                // Converted to unsigned before the shift, so negative samples keep their two's
                // complement bits. A 12-bit -1 becomes 0xFFFFFFF0, stored as F0 FF.
                const auto sample = static_cast<std::uint32_t>(buffer[c][i]) << shift;
                if (width == 1) {
                    *at++ = static_cast<unsigned char>(sample + 128);  // 8-bit WAV samples are unsigned
                    continue;
                }
                for (std::size_t b = 0; b < width; ++b) *at++ = static_cast<unsigned char>(sample >> (8 * b));
            }
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        auto* self = static_cast<FlacSource*>(data);
        const auto& info = metadata->data.stream_info;
        self->channels_ = info.channels;
        self->bits_ = info.bits_per_sample;
        self->rate_ = info.sample_rate;
        self->frames_ = info.total_samples;
    }

    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        // Nothing clears this flag, so after one decoding error each later attempt to decode or
        // seek fails too.
        static_cast<FlacSource*>(data)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_ = nullptr;
    unsigned channels_ = 0;
    unsigned bits_ = 0;
    unsigned container_ = 16;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t blockAlign_ = 1;
    std::uint64_t dataLength_ = 0;
    std::vector<unsigned char> header_;
    std::int64_t position_ = 0;
    std::uint64_t streamAt_ = 0;  // offset in the samples of pending_[pendingAt_]
    std::vector<unsigned char> pending_;
    std::size_t pendingAt_ = 0;
    bool failed_ = false;
};

}  // namespace

bool isFlacFile(const std::string& path) { return isFlacHead(path); }

// Gives nullopt on success, otherwise the reason as text. FLAC is tested before the other formats
// because a tagged FLAC file would otherwise be called an MP3.
std::optional<std::string> openWaveOrFlac(WaveFile& file, const std::string& path) {
    if (auto problem = inputFileProblem(path)) return *problem;
    if (isFlacHead(path)) {
        auto source = std::make_unique<FlacSource>();
        if (auto problem = source->open(path)) return *problem;
        if (file.OpenInput(std::move(source))) return std::nullopt;
        const char* why = file.LastError();
        return std::string(why != nullptr ? why : "unknown error");
    }
    // Twelve bytes reach the AIFF form type, which sits at offset 8.
    if (const char* name = otherFormatName(headOf(path, 12))) {
        return std::string(name) + "; WAV and FLAC files are read";
    }
    const std::vector<unsigned char> head = headOf(path, 4);
    // An empty head passes on to OpenInput, which then supplies the reason.
    if (!head.empty() && !startsWith(head, 0, "RIFF") && !startsWith(head, 0, "RF64")) {
        return "neither a WAV nor a FLAC file; WAV and FLAC files are read";
    }
    // Cleared so that an error number left by an earlier call is not added to the reason.
    errno = 0;
    if (file.OpenInput(path)) return std::nullopt;
    const char* why = file.LastError();
    std::string reason = why != nullptr ? why : "unknown error";
    if (errno != 0) reason += ": " + systemReason(errno);
    return reason;
}

}  // namespace wexlo
