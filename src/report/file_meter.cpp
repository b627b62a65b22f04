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

FileMeter::FileMeter(std::size_t channel, const std::string& file) : path(file), channel_(channel) {}

FileMeter::FileMeter(const UpmixFiles& files) : source_(files) {}

bool FileMeter::open(Cursor& at) {
    if (isSource()) {
        at.source.emplace();
        if (!at.source->open(*source_, at.error)) return false;
        at.sampleRate = at.source->sampleRate();
        at.frames = at.source->frames();
    } else {
        const std::string name = kUpmixChannelNames[channel_];
        if (path.empty()) {
            at.error = name + ": no file given";
            return false;
        }
        if (!at.reader.open(path, name, at.error)) return false;
        if (at.reader.channels() != 1) {
            at.error = name + ": " + path + " has " + std::to_string(at.reader.channels()) +
                       " channels; a channel file is mono";
            return false;
        }
        at.sampleRate = at.reader.sampleRate();
        at.frames = at.reader.frames();
    }
    for (std::size_t i = 0; i < (isSource() ? 2u : 1u); ++i) at.buffers[i].resize(kReportBlockFrames);
    return true;
}

void FileMeter::startFilters() {
    const std::uint32_t rate = filters_.sampleRate;
    if (!isSource() && channel_ == kLfeChannel) {
        // The LFE does not count in the loudness; its share above the band does.
        highPassed = 2.0 * kLfeCornerHz < rate;
        if (highPassed) highPass_.emplace(kLfeCornerHz, rate);
        return;
    }
    if (!filter_.design(rate, meterError_)) return;
    lanes.resize(isSource() ? 2 : 1);
    for (StepEnergies& lane : lanes) lane.start(filter_, stepFramesAt(rate));
}

bool FileMeter::readBlock(MeterPart part, std::size_t count) {
    Cursor& at = cursor(part);
    float* const x = at.buffers[0].data();
    const bool read = at.source ? at.source->read(x, at.buffers[1].data(), count, at.error)
                                : at.reader.read(x, count, at.error);
    if (!read) return false;
    if (part != MeterPart::Filters && !isSource()) {
        peak.add(x, count);
        truePeak.add(x, count);
    }
    if (part != MeterPart::Samples && !isSource() && channel_ == kLfeChannel) {
        for (std::size_t i = 0; i < count; ++i) energy += static_cast<double>(x[i]) * x[i];
        if (highPass_) aboveEnergy += highPass_->filterEnergy(x, count);
    }
    at.position += count;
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

void measureSideBySide(const std::vector<FileMeter*>& files, MeterPart part, const std::atomic<bool>& stop) {
    for (FileMeter* file : files) {
        if (file->open(file->cursor(part)) && part != MeterPart::Samples) file->startFilters();
    }
    struct Lane {
        StepEnergies* energies;
        const float* values;
        std::size_t count;
    };
    std::vector<Lane> lanes;
    std::vector<StepEnergies*> group;
    std::vector<const float*> values;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        lanes.clear();
        bool read = false;
        for (FileMeter* file : files) {
            FileMeter::Cursor& at = file->cursor(part);
            if (!at.error.empty() || at.position >= at.frames) continue;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReportBlockFrames, at.frames - at.position));
            if (!file->readBlock(part, n)) continue;
            read = true;
            if (part == MeterPart::Samples) continue;
            for (std::size_t i = 0; i < file->lanes.size(); ++i) lanes.push_back({&file->lanes[i], at.buffers[i].data(), n});
        }
        if (!read) return;
        // Side by side, all the lanes in step with the first one left; then the rest.
        for (std::size_t from = 0; from < lanes.size();) {
            group.clear();
            values.clear();
            std::size_t end = from;
            for (; end < lanes.size(); ++end) {
                if (!StepEnergies::inStep(*lanes[from].energies, *lanes[end].energies) ||
                    lanes[end].count != lanes[from].count) {
                    break;
                }
                group.push_back(lanes[end].energies);
                values.push_back(lanes[end].values);
            }
            StepEnergies::addSideBySide(group.data(), values.data(), lanes[from].count, group.size());
            from = end;
        }
    }
}

}  // namespace wexlo
