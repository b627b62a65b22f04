#include "report/file_meter.h"

#include <algorithm>

namespace wexlo {

namespace {

const std::array<float, kReportBlockFrames> kSilence{};

// The frames from `position` to `total` in pieces that end where the blocks of
// a whole-length pass would end, so that a file gone on with silence is summed
// as one that was that long.
template <typename Piece>
void silenceUntil(std::uint64_t position, std::uint64_t total, Piece piece) {
    while (position < total) {
        const std::uint64_t blockEnd = (position / kReportBlockFrames + 1) * kReportBlockFrames;
        const auto n = static_cast<std::size_t>(std::min(blockEnd, total) - position);
        piece(kSilence.data(), n);
        position += n;
    }
}

}  // namespace

PiecePlan planPieces(std::uint64_t frames, std::size_t stepFrames, std::size_t most) {
    PiecePlan plan;
    if (frames == 0 || most == 0) return plan;
    const std::uint64_t step = std::max<std::size_t>(stepFrames, 1);
    const std::uint64_t warmUp = 5 * step;  // half a second
    const std::uint64_t pieces = std::clamp<std::uint64_t>(frames / (4 * warmUp), 1, most);
    const std::uint64_t perPiece = (frames + pieces - 1) / pieces;
    plan.length = (perPiece + step - 1) / step * step;
    plan.pieces = static_cast<std::size_t>((frames + plan.length - 1) / plan.length);
    plan.warmUp = plan.pieces > 1 ? warmUp : 0;
    return plan;
}

FileMeter::FileMeter(std::size_t channel, const std::string& file) : path(file), channel_(channel) {}

FileMeter::FileMeter(const UpmixFiles& files) : source_(files) {}

bool FileMeter::startFilters() {
    if (!isSource() && channel_ == kLfeChannel) {
        // The LFE does not count in the loudness; its share above the band does.
        highPassed = 2.0 * kLfeCornerHz < sampleRate_;
        if (highPassed) highPass_.emplace(kLfeCornerHz, sampleRate_);
        return highPassed;
    }
    if (!filter_.design(sampleRate_, meterError_)) return false;
    lanes.resize(isSource() ? 2 : 1);
    for (StepEnergies& lane : lanes) lane.start(filter_, stepFramesAt(sampleRate_));
    return true;
}

void FileMeter::extendTo(std::uint64_t total) {
    if (!error().empty() || total <= frames()) return;
    for (StepEnergies& lane : lanes) {
        silenceUntil(lane.position(), total, [&](const float* x, std::size_t n) { lane.add(x, n); });
    }
    if (highPass_) {
        silenceUntil(frames(), total, [&](const float* x, std::size_t n) { aboveEnergy += highPass_->filterEnergy(x, n); });
    }
    // Past the last sample's reach in the interpolation filter, silence gives silence.
    const auto ringing = static_cast<std::size_t>(std::min<std::uint64_t>(total - frames(), TruePeak::kTaps));
    if (!isSource()) truePeak.add(kSilence.data(), ringing);
}

}  // namespace wexlo
