/*
 * Keeps one libebur128 state behind LoudnessMeter: start creates it and gives each channel its
 * role, add feeds it frames, and the two getters ask it for figures over all frames added since.
 * start must have returned true before add or a getter is called, as they go straight through
 * state_.
 */
#include "loudness_meter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace wexlo {

namespace {

int channelOf(SpeakerRole role) {
    switch (role) {
        case SpeakerRole::Left: return EBUR128_LEFT;
        case SpeakerRole::Right: return EBUR128_RIGHT;
        case SpeakerRole::Center: return EBUR128_CENTER;
        case SpeakerRole::LeftSurround: return EBUR128_LEFT_SURROUND;
        case SpeakerRole::RightSurround: return EBUR128_RIGHT_SURROUND;
        case SpeakerRole::Unused: break;
    }
    return EBUR128_UNUSED;
}

}  // namespace

struct LoudnessMeter::State {
    explicit State(ebur128_state* meter) : st(meter) {}
    // ebur128_destroy frees the state, so a copy of this struct would free it twice; hence no
    // copying.
    ~State() { ebur128_destroy(&st); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* st;
};

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::start(const std::vector<SpeakerRole>& roles, std::uint32_t sampleRate, std::string& error,
                          bool withTruePeak) {
    // Every block kept, so that the gates are exact, as ours are.
    const int mode = EBUR128_MODE_I | (withTruePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    ebur128_state* meter = ebur128_init(static_cast<unsigned>(roles.size()), sampleRate, mode);
    // A second start drops the earlier state together with the frames it had measured.
    state_.reset(meter ? new State(meter) : nullptr);
    if (!state_) {
        error = "the loudness meter does not take " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // Set for each channel, so that roles decides and not libebur128's default layout.
        ebur128_set_channel(state_->st, static_cast<unsigned>(i), channelOf(roles[i]));
    }
    return true;
}

void LoudnessMeter::add(const float* interleaved, std::size_t frames) {
    if (frames > 0) ebur128_add_frames_float(state_->st, interleaved, frames);
}

double LoudnessMeter::integratedLufs() const {
    double lufs = 0.0;
    if (ebur128_loudness_global(state_->st, &lufs) != EBUR128_SUCCESS) {
        return -std::numeric_limits<double>::infinity();
    }
    return lufs;
}

double LoudnessMeter::truePeak(std::size_t channel) const {
    double peak = 0.0;
    // A channel number past the last also ends here and reads 0.
    if (ebur128_true_peak(state_->st, static_cast<unsigned>(channel), &peak) != EBUR128_SUCCESS) return 0.0;
    return peak;
}

}  // namespace wexlo
