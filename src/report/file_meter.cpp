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

void FileMeter::openChannel(std::size_t channel, const std::string& file) {
    channel_ = channel;
    path = file;
    const std::string name = kUpmixChannelNames[channel];
    if (file.empty()) {
        error = name + ": no file given";
        return;
    }
    if (!reader_.open(file, name, error)) return;
    if (reader_.channels() != 1) {
        error = name + ": " + path + " has " + std::to_string(reader_.channels()) + " channels; a channel file is mono";
        return;
    }
    sampleRate = reader_.sampleRate();
    frames = reader_.frames();
    startFilters();
}

void FileMeter::openSource(const UpmixFiles& files) {
    source_.emplace();
    if (!source_->open(files, error)) return;
    sampleRate = source_->sampleRate();
    frames = source_->frames();
    startFilters();
}

void FileMeter::startFilters() {
    const std::size_t width = isSource() ? 2 : 1;
    for (std::size_t i = 0; i < width; ++i) buffers_[i].resize(kReportBlockFrames);
    if (!isSource() && channel_ == kLfeChannel) {
        // The LFE does not count in the loudness; its share above the band does.
        highPassed = 2.0 * kLfeCornerHz < sampleRate;
        if (highPassed) highPass_.emplace(kLfeCornerHz, sampleRate);
        return;
    }
    if (!filter_.design(sampleRate, meterError)) return;
    lanes.resize(width);
    for (StepEnergies& lane : lanes) lane.start(filter_, stepFramesAt(sampleRate));
}

bool FileMeter::readBlock(std::size_t count) {
    if (isSource()) {
        if (!source_->read(buffers_[0].data(), buffers_[1].data(), count, error)) return false;
    } else {
        if (!reader_.read(buffers_[0].data(), count, error)) return false;
        const float* x = buffers_[0].data();
        peak.add(x, count);
        truePeak.add(x, count);
        if (channel_ == kLfeChannel) {
            for (std::size_t i = 0; i < count; ++i) energy += static_cast<double>(x[i]) * x[i];
            if (highPass_) aboveEnergy += highPass_->filterEnergy(x, count);
        }
    }
    position_ += count;
    return true;
}

void FileMeter::extendTo(std::uint64_t total) {
    if (!error.empty() || total <= position_) return;
    for (StepEnergies& lane : lanes) {
        silenceUntil(lane.position(), total, [&](const float* x, std::size_t n) { lane.add(x, n); });
    }
    if (highPass_) {
        silenceUntil(position_, total, [&](const float* x, std::size_t n) { aboveEnergy += highPass_->filterEnergy(x, n); });
    }
    // Past the last sample's reach in the interpolation filter, silence gives silence.
    const auto ringing = static_cast<std::size_t>(std::min<std::uint64_t>(total - position_, TruePeak::kTaps));
    if (!isSource()) truePeak.add(kSilence.data(), ringing);
    position_ = total;
}

void measureSideBySide(const std::vector<FileMeter*>& files, const std::atomic<bool>& stop) {
    struct Lane {
        StepEnergies* energies;
        const float* values;
        std::size_t count;
    };
    std::vector<Lane> lanes;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        lanes.clear();
        bool read = false;
        for (FileMeter* file : files) {
            if (!file->error.empty() || file->position_ >= file->frames) continue;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReportBlockFrames, file->frames - file->position_));
            if (!file->readBlock(n)) continue;
            read = true;
            for (std::size_t i = 0; i < file->lanes.size(); ++i) lanes.push_back({&file->lanes[i], file->buffers_[i].data(), n});
        }
        if (!read) return;
        // Two filters at a time wherever two lanes are at one place in steps of one length.
        for (std::size_t i = 0; i < lanes.size();) {
            const Lane& a = lanes[i];
            if (i + 1 < lanes.size() && StepEnergies::inStep(*a.energies, *lanes[i + 1].energies) &&
                lanes[i + 1].count == a.count) {
                const Lane& b = lanes[i + 1];
                StepEnergies::addPair(*a.energies, a.values, *b.energies, b.values, a.count);
                i += 2;
            } else {
                a.energies->add(a.values, a.count);
                i += 1;
            }
        }
    }
}

}  // namespace wexlo
