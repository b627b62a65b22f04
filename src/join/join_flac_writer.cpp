/*
 * Encodes integer blocks with libFLAC into a stdio file and then patches the join mark into the
 * finished stream. The calls must come in the order create, write for each block, finish. libFLAC
 * reaches the file through the static callbacks, which get the writer back from the data pointer.
 * The MD5 for the mark is known only when encoding ends, so create stores a placeholder comment,
 * Metadata keeps the MD5 that finish brings out, and writeMark overwrites the placeholder in
 * place.
 */
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_checks.h"
#include "join/join_mark.h"
#include "join/join_writer.h"

namespace wexlo {

namespace {

// The libFLAC encoder writing through our own stream, so that the close (where
// a full disk shows up) is ours to check.
class FlacJoinWriter : public JoinWriter {
public:
    // The order matters: finishing the stream still calls back into file_ and still uses
    // comments_, so the encoder goes first. After finish() file_ is null and is not closed twice.
    ~FlacJoinWriter() override {
        if (encoder_ != nullptr) FLAC__stream_encoder_delete(encoder_);  // finishes an unfinished stream first
        if (comments_ != nullptr) FLAC__metadata_object_delete(comments_);
        if (file_ != nullptr) std::fclose(file_);
    }

    bool create(const std::string& path, const JoinFormat& format) override {
        // Checked before anything is allocated or opened, so the message can name the rate and no
        // file is made.
        if (!FLAC__format_sample_rate_is_valid(format.sampleRate)) {
            return fail("FLAC cannot hold a sample rate of " + std::to_string(format.sampleRate) + " Hz");
        }

        encoder_ = FLAC__stream_encoder_new();
        comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        if (encoder_ == nullptr || comments_ == nullptr) return fail("Out of memory");
        char mask[16];
        // The side layout is written as "0x060F", the back layout as "0x003F".
        std::snprintf(mask, sizeof mask, "0x%04X", static_cast<unsigned>(format.channelMask));
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        // The false passed to each append hands the entry's memory to comments_ instead of copying
        // it. That is why entry can be filled again for the second comment and is not freed here.
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK",
                                                                            mask) ||
            !FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, false) ||
            !FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, kFlacJoinTag,
                                                                            kFlacJoinPlaceholder) ||
            !FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, false)) {
            return fail("Out of memory");
        }
        // libFLAC takes these settings only before the stream is initialised, so all of them come
        // before init_stream.
        FLAC__stream_encoder_set_channels(encoder_, 6);
        FLAC__stream_encoder_set_bits_per_sample(encoder_, format.samples.bits);
        FLAC__stream_encoder_set_sample_rate(encoder_, format.sampleRate);
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
        FLAC__stream_encoder_set_total_samples_estimate(encoder_, format.frames);
        FLAC__StreamMetadata* blocks[1] = {comments_};
        // The encoder refers to comments_ without owning it, so the object has to live until the
        // encoder has finished.
        FLAC__stream_encoder_set_metadata(encoder_, blocks, 1);

        // Opened for reading as well as writing, because writeMark reads the start of the stream
        // back.
        file_ = std::fopen(path.c_str(), "w+b");
        if (file_ == nullptr) return fail(std::string("Couldn't open output file: ") + systemReason(errno));
        const FLAC__StreamEncoderInitStatus status =
            FLAC__stream_encoder_init_stream(encoder_, &Write, &Seek, &Tell, &Metadata, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            return fail(std::string("FLAC encoder: ") + FLAC__StreamEncoderInitStatusString[status]);
        }
        return true;
    }

    // Takes block.ints only, so the format given to create must be an integer one, and each plane
    // must hold at least count samples.
    bool write(const JoinBlock& block, std::size_t count) override {
        const FLAC__int32* pointers[6];
        for (std::size_t c = 0; c < 6; ++c) pointers[c] = block.ints[c].data();
        if (!FLAC__stream_encoder_process(encoder_, pointers, static_cast<unsigned>(count))) return encoderFailed();
        return true;
    }

    // Runs every closing step even after a failure, so that the file is closed in any case, and
    // only then judges the results. The encoder has to finish before writeMark, since that call
    // delivers the MD5 and writes the last frames.
    bool finish() override {
        const bool finished = FLAC__stream_encoder_finish(encoder_) != 0;
        if (!finished) encoderFailed();
        const bool marked = finished && writeMark();
        const bool flushed = std::fflush(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        // encoderFailed has already set the text, which the general message below would replace.
        if (!finished) return false;
        if (writeFailed_ || !marked || !flushed || !closed) return fail("Couldn't write samples");
        return true;
    }

    const std::string& error() const override { return error_; }

private:
    // The encoder sees only a status code, so writeFailed_ records that the disk and not the
    // encoding was at fault.
    static FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                uint32_t, uint32_t, void* data) {
        auto* self = static_cast<FlacJoinWriter*>(data);
        if (std::fwrite(buffer, 1, bytes, self->file_) != bytes) {
            self->writeFailed_ = true;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    // libFLAC seeks back at the end to fill in the header at the start of the stream; off_t
    // offsets serve files of any size that off_t can hold.
    static FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
        auto* self = static_cast<FlacJoinWriter*>(data);
        return fseeko(self->file_, static_cast<off_t>(offset), SEEK_SET) == 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                              : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
        auto* self = static_cast<FlacJoinWriter*>(data);
        const off_t at = ftello(self->file_);
        // ftello reports failure as -1, which as an unsigned offset would look like a huge
        // position.
        if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64>(at);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    // The final header, with the MD5 of the audio, comes at the end of the encoding.
    static void Metadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* data) {
        auto* self = static_cast<FlacJoinWriter*>(data);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        std::memcpy(self->md5_.data(), metadata->data.stream_info.md5sum, self->md5_.size());
    }

    // Puts the MD5 in place of the mark's placeholder, which the metadata at
    // the start of the stream holds.
    bool writeMark() {
        struct stat info {};
        if (::fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode)) return true;  // a device written directly
        if (fseeko(file_, 0, SEEK_SET) != 0) return false;
        std::string head(64 * 1024, '\0');
        // A stream shorter than 64 KiB is normal here; head shrinks to what was read, so the
        // search covers real bytes only.
        head.resize(std::fread(head.data(), 1, head.size(), file_));
        const std::string placeholder = std::string(kFlacJoinTag) + "=" + kFlacJoinPlaceholder;
        const std::size_t at = head.find(placeholder);
        if (at == std::string::npos) return false;
        const std::string value = flacJoinValue(md5_);
        // Skips "WEXLO_JOIN=", 11 bytes, and overwrites the 32 digits: at + 43 - 32. The lengths
        // must stay equal, or the comment's stored length would no longer fit. The seek is also
        // what C requires between reading and writing one stream.
        return fseeko(file_, static_cast<off_t>(at + placeholder.size() - value.size()), SEEK_SET) == 0 &&
               std::fwrite(value.data(), 1, value.size(), file_) == value.size();
    }

    // A failed write also stops the encoder, so the write flag is looked at first; otherwise the
    // user would read an encoder state instead of the cause.
    bool encoderFailed() {
        if (writeFailed_) return fail("Couldn't write samples");
        return fail(std::string("FLAC encoder: ") +
                    FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)]);
    }
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    FLAC__StreamEncoder* encoder_ = nullptr;
    FLAC__StreamMetadata* comments_ = nullptr;
    std::FILE* file_ = nullptr;
    bool writeFailed_ = false;
    std::array<std::uint8_t, 16> md5_{};
    std::string error_;
};

}  // namespace

std::unique_ptr<JoinWriter> makeFlacJoinWriter() { return std::make_unique<FlacJoinWriter>(); }

}  // namespace wexlo
