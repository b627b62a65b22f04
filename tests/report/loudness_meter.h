#pragma once
// BS.1770 loudness of interleaved frames (and, on request, true peak), through
// libebur128: the reference the report's figures are held against.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wexlo {

// Where a channel sits, which sets its weight in the loudness (surrounds +1.5 dB,
// the LFE not counted).
enum class SpeakerRole { Left, Right, Center, Unused, LeftSurround, RightSurround };

class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // False with a reason in `error` when libebur128 refuses the rate or has no memory.
    bool start(const std::vector<SpeakerRole>& roles, std::uint32_t sampleRate, std::string& error,
               bool withTruePeak = false);

    // `frames` frames of roles().size() interleaved values.
    void add(const float* interleaved, std::size_t frames);

    // Integrated (gated) loudness in LUFS; -infinity when no block passes the gate.
    double integratedLufs() const;
    // True peak of a channel, linear (1.0 is full scale), from 4x oversampling;
    // 0 unless started with the true peak.
    double truePeak(std::size_t channel) const;

private:
    struct State;  // libebur128's state, kept out of this header
    std::unique_ptr<State> state_;
};

}  // namespace wexlo
