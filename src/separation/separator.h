#pragma once
// Streaming separation of a stereo pair into six streams, sample-aligned with
// the inputs and exactly as long:
//   CE  the centre: what both channels carry alike and in phase
//   DL, DR  the direct sound of each side without the centre
//   AL, AR  the ambience of each side: what the two channels do not share
//   LO  FL + FR below 120 Hz (full up to 80 Hz, nothing from 120 Hz on),
//       split with zero phase
// In every sample FL = DL + CE + AL and FR = DR + CE + AR within float
// rounding: DL, DR, AL and AR are formed by subtraction in the time domain
// from the resynthesised direct parts and centre, not by masks of their own.
//
// A short-time Fourier analysis with square-root Hann windows at a half
// frame hop (their products sum to one, so the resynthesis is exact);
// per bin, the auto- and cross-spectra are smoothed over time (one pole) and
// frequency (a triangle thirteen bins wide) before the masks of bin_masks.h are taken from them.
// Memory is a few frames whatever the length; the output depends only on the
// samples, never on how they were divided into calls of Push.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wexlo::separation {

enum Stream : std::size_t { kCentre, kDirectLeft, kDirectRight, kAmbienceLeft, kAmbienceRight, kLowBand };
inline constexpr std::size_t kStreamCount = 6;
// The operand names of the streams, in the order of Stream.
inline constexpr std::array<const char*, kStreamCount> kStreamNames = {"CE", "DL", "DR", "AL", "AR", "LO"};

// Samples of each stream, appended to by Push and Finish.
using Streams = std::array<std::vector<float>, kStreamCount>;

class Separator {
public:
    explicit Separator(std::uint32_t sampleRate);
    ~Separator();
    Separator(const Separator&) = delete;
    Separator& operator=(const Separator&) = delete;

    // Takes count samples of each channel and appends to out every output
    // sample that became final (they trail the input by Latency() samples).
    void Push(const float* left, const float* right, std::size_t count, Streams& out);
    // Appends the rest, so that out has received as many samples as were pushed.
    // The separator takes no more input afterwards.
    void Finish(Streams& out);

    std::size_t FrameSize() const { return frameSize_; }
    std::size_t Latency() const { return frameSize_ - hop_; }

private:
    struct Fft;
    void ProcessFrame();
    void Emit(std::size_t count, Streams& out);

    std::size_t frameSize_;
    std::size_t hop_;
    std::size_t bins_;
    float smoothing_;                               // one-pole coefficient of the spectra per frame
    std::vector<float> window_;                     // square-root Hann, periodic
    std::vector<float> lowGain_;                    // per bin, of the low band
    std::size_t spread_;                            // bins each side of the smoothing over frequency
    std::array<std::vector<float>, 2> input_;       // the current frame's samples
    std::size_t filled_;                            // of input_, from its start
    std::array<std::vector<float>, 4> sums_;        // overlap-add: direct L, direct R, centre, low band
    std::array<std::vector<float>, 4> statistics_;  // per bin, smoothed over time: rLL, rRR, Re rLR, Im rLR
    std::array<std::vector<float>, 4> smoothed_;    // the same smoothed over frequency as well
    std::array<std::vector<float>, 5> masks_;       // per bin: gain L, gain R, cross (re, im), centre share
    std::array<std::vector<std::complex<float>>, 4> outSpectra_;  // direct L, direct R, centre, low band
    std::int64_t framePosition_;                                  // input sample at the start of the current frame
    std::uint64_t pushed_ = 0;
    bool finished_ = false;
    std::unique_ptr<Fft> fft_;
};

}  // namespace wexlo::separation
