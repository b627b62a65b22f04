/*
 * Feeds six planar float channels to libavcodec's AC3 encoder and writes the packets it returns to
 * a FILE the caller owns. Open must succeed first; then the caller fills the buffers from Planes
 * and calls EncodeFrame for each block, and Finish once at the end. Both go through Send, which
 * hands over a frame and writes out whatever packets are ready. One frame object is reused
 * throughout, and a running sample count gives each block its timestamp.
 */
#include "encoders/ac3_stream.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include "base/file_checks.h"

namespace wexlo {

namespace {

std::string AvError(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

}  // namespace

Ac3Stream::Ac3Stream() = default;

// The three free functions accept null, so this also cleans up after an Open that stopped halfway.
// output_ is not closed here.
Ac3Stream::~Ac3Stream() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
}

bool Ac3Stream::Open(std::uint32_t sampleRate, int bitRateKbps, int dialNorm, std::FILE* output, std::string& error) {
    output_ = output;
    const AVCodec* codec = avcodec_find_encoder_by_name("ac3");
    if (codec == nullptr) {
        error = "this libavcodec has no ac3 encoder";
        return false;
    }
    // The float encoder wants planar float; a build that offers otherwise is refused
    // rather than fed the wrong layout.
    bool planarFloat = false;
    for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP) planarFloat = true;
    }
    if (!planarFloat) {
        error = "the ac3 encoder of this libavcodec does not take planar float samples";
        return false;
    }

    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
        error = "out of memory setting up the ac3 encoder";
        return false;
    }
    context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context_->sample_rate = static_cast<int>(sampleRate);
    // libavcodec counts in bits per second: 448 kb/s becomes 448000.
    context_->bit_rate = static_cast<std::int64_t>(bitRateKbps) * 1000;
    // One tick is one sample, so timestamps are plain sample counts.
    context_->time_base = AVRational{1, static_cast<int>(sampleRate)};
    int status = av_channel_layout_from_mask(&context_->ch_layout, AV_CH_LAYOUT_5POINT1);
    if (status < 0) {
        error = AvError("cannot set the 5.1(side) channel layout", status);
        return false;
    }
    // The encoder's own option; it refuses values outside -31 to -1.
    status = av_opt_set_int(context_->priv_data, "dialnorm", dialNorm, 0);
    if (status < 0) {
        error = AvError("cannot set the dialogue normalisation to " + std::to_string(dialNorm) + " dB", status);
        return false;
    }
    status = avcodec_open2(context_, codec, nullptr);
    if (status < 0) {
        error = AvError("cannot open the ac3 encoder at " + std::to_string(sampleRate) + " Hz and " +
                            std::to_string(bitRateKbps) + " kb/s",
                        status);
        return false;
    }

    frame_->format = context_->sample_fmt;
    frame_->sample_rate = context_->sample_rate;
    // frame_size is known only once avcodec_open2 has run, and av_frame_get_buffer needs the
    // format, sample count and layout, so this order matters.
    frame_->nb_samples = context_->frame_size;
    status = av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
    if (status >= 0) status = av_frame_get_buffer(frame_, 0);
    if (status < 0) {
        error = AvError("cannot allocate an audio frame", status);
        return false;
    }
    return true;
}

int Ac3Stream::FrameSize() const { return context_->frame_size; }

float* const* Ac3Stream::Planes(std::string& error) {
    // The encoder may still hold a reference to the last frame's buffers.
    const int status = av_frame_make_writable(frame_);
    if (status < 0) {
        error = AvError("cannot reuse the audio frame", status);
        return nullptr;
    }
    // Making the frame writable can move it to new buffers, so the pointers are taken again each
    // time; those from an earlier call may be stale.
    for (std::size_t c = 0; c < kAc3Channels; ++c) planes_[c] = reinterpret_cast<float*>(frame_->extended_data[c]);
    return planes_;
}

// With 1536 samples a frame the timestamps run 0, 1536, 3072. The count advances even if Send then
// fails.
bool Ac3Stream::EncodeFrame(std::string& error) {
    frame_->pts = nextPts_;
    nextPts_ += frame_->nb_samples;
    return Send(frame_, error);
}

// A null frame tells the encoder that the input has ended; it accepts no further frames
// afterwards.
bool Ac3Stream::Finish(std::string& error) { return Send(nullptr, error); }

std::string Ac3Stream::EncoderFailure(int status) const {
    return AvError("the ac3 encoder failed at " + std::to_string(context_->bit_rate / 1000) + " kb/s", status);
}

bool Ac3Stream::Send(const AVFrame* frame, std::string& error) {
    int status = avcodec_send_frame(context_, frame);
    if (status < 0) {
        // Too low a bit rate for six channels shows only here, as a refused frame.
        error = EncoderFailure(status);
        return false;
    }
    // One frame may yield no packet or several, so packets are taken until the encoder has none
    // left.
    while ((status = avcodec_receive_packet(context_, packet_)) >= 0) {
        const auto size = static_cast<std::size_t>(packet_->size);
        const bool written = std::fwrite(packet_->data, 1, size, output_) == size;
        // Saved at once, since av_packet_unref could change errno before the message is built.
        const int writeErrno = errno;
        av_packet_unref(packet_);
        if (!written) {
            error = std::string("cannot write the AC3 file: ") + systemReason(writeErrno);
            return false;
        }
    }
    // EAGAIN means the encoder wants another frame, AVERROR_EOF that it is fully drained; both end
    // the loop normally.
    if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) {
        error = EncoderFailure(status);
        return false;
    }
    return true;
}

}  // namespace wexlo
