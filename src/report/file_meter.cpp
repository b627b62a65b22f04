#include "report/file_meter.h"

#include <algorithm>
#include <utility>

#include "base/vector_clones.h"
#include "report/block_reader.h"
#include "report/source_input.h"

namespace wexlo {

namespace {

constexpr std::size_t kReadFrames = 16384;  // of a piece at a time
const std::array<float, std::max(kReadFrames, kReportBlockFrames)> kSilence{};
constexpr std::size_t kHistory = TruePeak::kHistory;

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

// One reading of the file: a mono channel file or the source's two channels.
class Reader {
public:
    bool open(const std::optional<UpmixFiles>& source, std::size_t channel, const std::string& path,
              std::string& error) {
        if (source) {
            source_.emplace();
            return source_->open(*source, error);
        }
        return mono_.openChannel(path, kUpmixChannelNames[channel], error);
    }
    std::uint32_t sampleRate() const { return source_ ? source_->sampleRate() : mono_.sampleRate(); }
    std::uint64_t frames() const { return source_ ? source_->frames() : mono_.frames(); }
    bool skip(std::uint64_t frames, std::string& error) {
        return source_ ? source_->skip(frames, error) : mono_.skip(frames, error);
    }
    bool read(float* first, float* second, std::size_t frames, std::string& error) {
        return source_ ? source_->read(first, second, frames, error) : mono_.read(first, frames, error);
    }

private:
    BlockReader mono_;
    std::optional<SourceInput> source_;
};

// One piece of the file and what has been measured of it.
struct Piece {
    Reader reader;
    std::uint64_t begin = 0, end = 0;
    PeakSums peak;
    TruePeak truePeak;
    std::array<float, kHistory> recent{};  // the last samples of the warm-up, for the true peak
    double energy = 0.0;
    double filtered = 0.0;  // the LFE's high-pass sum of squares
    std::array<std::vector<double>, 2> steps;
    std::array<double, 2> squares{};  // of the step being filled
    std::array<std::vector<float>, 2> buffers;
};

void keepRecent(std::array<float, kHistory>& recent, const float* x, std::size_t n) {
    if (n >= kHistory) {
        std::copy(x + n - kHistory, x + n, recent.begin());
        return;
    }
    std::copy(recent.begin() + static_cast<std::ptrdiff_t>(n), recent.end(), recent.begin());
    std::copy(x, x + n, recent.end() - static_cast<std::ptrdiff_t>(n));
}

// Four partial sums (frames i, i + 4, ...), so that the additions do not wait
// on each other and the loop runs in vector registers.
WEXLO_VECTOR_CLONES double sumOfSquares(const float* x, std::size_t n) {
    double partial[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) partial[k] += static_cast<double>(x[i + k]) * x[i + k];
    }
    for (; i < n; ++i) partial[0] += static_cast<double>(x[i]) * x[i];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// The lanes' sums over frames [from, to) of each piece (to at most a step's end)
// go to the pieces that have not ended.
void noteSums(std::vector<Piece>& pieces, const std::array<double, kCascadeLanes>& sums, std::uint64_t from,
              std::uint64_t to, std::uint64_t step, std::size_t width, bool lfe) {
    const bool stepEnds = to % step == 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        if (piece.begin + from >= piece.end) continue;  // the last piece has ended
        for (std::size_t c = 0; c < width; ++c) {
            const double sum = sums[k * width + c];
            if (lfe) {
                piece.filtered += sum;
                continue;
            }
            piece.squares[c] += sum;
            if (stepEnds) {
                piece.steps[c].push_back(piece.squares[c]);
                piece.squares[c] = 0.0;
            }
        }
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

void FileMeter::measure(const std::atomic<bool>& stop) {
    const std::size_t width = isSource() ? 2 : 1;
    Reader first;
    if (!first.open(source_, channel_, path, error_)) return;
    sampleRate_ = first.sampleRate();
    frames_ = first.frames();
    const bool filtered = startFilters();
    const Cascade cascade = highPass_ ? highPass_->cascade() : filter_.cascade();
    const bool lfe = !isSource() && channel_ == kLfeChannel;

    const std::uint64_t step = std::max<std::size_t>(stepFramesAt(sampleRate_), 1);
    const PiecePlan plan = planPieces(frames_, step, kCascadeLanes / width);
    if (plan.pieces == 0) return;
    std::vector<Piece> pieces(plan.pieces);
    for (std::size_t k = 0; k < plan.pieces; ++k) {
        Piece& piece = pieces[k];
        piece.begin = k * plan.length;
        piece.end = std::min(frames_, piece.begin + plan.length);
        for (std::size_t c = 0; c < width; ++c) piece.buffers[c].resize(kReadFrames);
        const std::uint64_t from = k == 0 ? 0 : piece.begin - plan.warmUp;
        if (!piece.reader.open(source_, channel_, path, error_) || !piece.reader.skip(from, error_)) return;
    }

    // Lane k * width + c is channel c of piece k; lanes without a piece run on silence.
    std::array<CascadeState, kCascadeLanes> states{};
    std::array<const float*, kCascadeLanes> x{};
    x.fill(kSilence.data());
    for (std::size_t k = 0; k < plan.pieces; ++k) {
        for (std::size_t c = 0; c < width; ++c) x[k * width + c] = pieces[k].buffers[c].data();
    }
    std::array<double, kCascadeLanes> sums{};
    std::array<CascadeState, 2> endStates{};

    // Piece k reads frame begin - warmUp + t at time t; the first piece reads
    // nothing while the others warm up, as its filters start from silence.
    // Reads are long (the kernel copies them straight over); the filters stop
    // at each 100 ms step to note its sum.
    const std::uint64_t lastStop = plan.warmUp + (pieces.back().end - pieces.back().begin);
    const std::uint64_t total = plan.warmUp + std::min(plan.length, frames_);
    std::array<const float*, kCascadeLanes> at{};
    for (std::uint64_t t = 0; t < total;) {
        if (stop.load(std::memory_order_relaxed)) return;
        std::uint64_t next = std::min<std::uint64_t>(total, t + kReadFrames);
        if (t < plan.warmUp) next = std::min(next, plan.warmUp);
        if (t < lastStop) next = std::min(next, lastStop);
        const auto n = static_cast<std::size_t>(next - t);
        const bool counting = t >= plan.warmUp;
        std::array<bool, kCascadeLanes> measured{};
        float loudest = 0.0f;  // sample peak of the whole file so far
        for (std::size_t k = 0; k < plan.pieces; ++k) {
            Piece& piece = pieces[k];
            const bool inside = (k > 0 || counting) && piece.begin + t < piece.end + plan.warmUp;
            if (!inside) {
                for (std::size_t c = 0; c < width; ++c) std::fill_n(piece.buffers[c].data(), n, 0.0f);
                continue;
            }
            if (!piece.reader.read(piece.buffers[0].data(), piece.buffers[1].data(), n, error_)) return;
            if (isSource()) continue;
            const float* values = piece.buffers[0].data();
            if (!counting) {
                keepRecent(piece.recent, values, n);
                continue;
            }
            piece.peak.add(values, n);
            if (lfe) piece.energy += sumOfSquares(values, n);
            measured[k] = true;
        }
        for (const Piece& piece : pieces) loudest = std::max(loudest, piece.peak.peak);
        for (std::size_t k = 0; k < plan.pieces; ++k) {
            if (!measured[k]) continue;
            Piece& piece = pieces[k];
            if (k > 0 && t == plan.warmUp) piece.truePeak.prime(piece.recent.data());
            // Every piece's true peak is at least the loudest sample of the file:
            // less of each has to be oversampled to know that it stays below.
            piece.truePeak.reach(loudest);
            piece.truePeak.add(piece.buffers[0].data(), n);
        }
        for (std::uint64_t u = t; filtered && u < next;) {
            const std::uint64_t v = std::min(next, (u / step + 1) * step);
            const auto offset = static_cast<std::size_t>(u - t);
            for (std::size_t lane = 0; lane < kCascadeLanes; ++lane) at[lane] = x[lane] + offset;
            runCascadeLanes(cascade, states.data(), at.data(), sums.data(), static_cast<std::size_t>(v - u));
            if (counting) noteSums(pieces, sums, u - plan.warmUp, v - plan.warmUp, step, width, lfe);
            if (v == lastStop) {
                for (std::size_t c = 0; c < width; ++c) endStates[c] = states[(plan.pieces - 1) * width + c];
            }
            u = v;
        }
        t = next;
    }

    // The pieces joined in order: the figures of one pass over the file.
    const Piece& last = pieces.back();
    for (std::size_t c = 0; c < lanes.size(); ++c) {
        std::vector<double> steps;
        for (const Piece& piece : pieces) steps.insert(steps.end(), piece.steps[c].begin(), piece.steps[c].end());
        lanes[c].resume(std::move(steps), endStates[c], frames_, (last.end - last.begin) % step, last.squares[c]);
    }
    if (highPass_) highPass_->resume(endStates[0]);
    truePeak = last.truePeak;
    for (const Piece& piece : pieces) {
        peak.peak = std::max(peak.peak, piece.peak.peak);
        peak.clipped += piece.peak.clipped;
        truePeak.merge(piece.truePeak);
        energy += piece.energy;
        aboveEnergy += piece.filtered;
    }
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
