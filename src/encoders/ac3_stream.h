#pragma once
// libavcodec's AC3 encoder for one 5.1(side) stream, writing raw AC3 frames back to back.

#include <cstdint>
#include <cstdio>
#include <string>

#include "encoders/ac3_job.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace wexlo {

class Ac3Stream {
public:
    Ac3Stream();
    ~Ac3Stream();
    Ac3Stream(const Ac3Stream&) = delete;
    Ac3Stream& operator=(const Ac3Stream&) = delete;

    // Sets up the encoder; packets go to output, which stays the caller's. dialNorm (dB)
    // goes into every frame's header for the decoder's level.
    bool Open(std::uint32_t sampleRate, int bitRateKbps, int dialNorm, std::FILE* output, std::string& error);

    // Samples per channel of one frame.
    int FrameSize() const;
    // The next frame's planes, FrameSize() floats each, in the order FL FR FC LFE SL SR.
    float* const* Planes(std::string& error);
    // Encodes the planes as filled and writes what the encoder gives back.
    bool EncodeFrame(std::string& error);
    // Drains the encoder.
    bool Finish(std::string& error);

private:
    bool Send(const AVFrame* frame, std::string& error);
    std::string EncoderFailure(int status) const;

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::FILE* output_ = nullptr;
    std::int64_t nextPts_ = 0;
    float* planes_[kAc3Channels] = {};
};

}  // namespace wexlo
