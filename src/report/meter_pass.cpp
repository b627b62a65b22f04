// How the report reads its files and measures them: one file alone (the
// source, the LFE) or the five the cross sums need together, in pieces side
// by side whose filters run as lanes of one group.

#include "report/file_meter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "report/block_reader.h"
#include "report/set_sums.h"
#include "report/source_input.h"

namespace wexlo {

namespace {

constexpr std::size_t kReadFrames = 16384;  // of a piece at a time
const std::array<float, kReadFrames> kSilence{};
constexpr std::size_t kHistory = TruePeak::kHistory;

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

// One piece of a file and what has been measured of it. Its reading and
// buffers are held only while its part runs (see MeterPass::run).
struct Piece {
    std::unique_ptr<Reader> reader;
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

}  // namespace

// Files of one rate and one length, read side by side in the pieces of one
// plan: the filters of every piece of every file run as lanes together, and
// the cross sums, when asked for, come from the same readings. The pieces
// fall into parts of as many as fill the lanes once; each part can run on a
// thread of its own, and the parts are joined in order at the end.
class MeterPass {
public:
    // `lanesPerPiece`: the channels of all the files in one piece; at most
    // `parts` parts.
    MeterPass(std::uint64_t frames, std::uint32_t rate, std::size_t lanesPerPiece, std::size_t parts)
        : frames_(frames),
          step_(std::max<std::size_t>(stepFramesAt(rate), 1)),
          perPart_(kCascadeLanes / lanesPerPiece),
          plan_(planPieces(frames, step_, parts * perPart_)),
          parts_((plan_.pieces + perPart_ - 1) / perPart_) {
        failed_.fill(kNone);
    }

    // Opens the first reading of `meter`'s file, which gives its rate and length.
    static bool open(FileMeter& meter, Reader& reader) {
        if (!reader.open(meter.source_, meter.channel_, meter.path, meter.error_)) return false;
        meter.sampleRate_ = reader.sampleRate();
        meter.frames_ = reader.frames();
        return true;
    }

    bool empty() const { return plan_.pieces == 0; }
    std::size_t parts() const { return parts_; }

    // A file at the pass's rate and length (an opened meter): opens its pieces.
    // False, with the meter's error set, when one cannot be opened. Files whose
    // filters run must all run the same filters.
    bool add(FileMeter& meter) {
        Member& member = members_.emplace_back();
        member.meter = &meter;
        member.width = meter.isSource() ? 2 : 1;
        member.lfe = !meter.isSource() && meter.channel_ == kLfeChannel;
        member.pieces = std::vector<Piece>(plan_.pieces);
        for (std::size_t k = 0; k < plan_.pieces; ++k) {
            Piece& piece = member.pieces[k];
            const std::uint64_t from = k == 0 ? 0 : begin(k) - plan_.warmUp;
            piece.reader = std::make_unique<Reader>();
            if (!piece.reader->open(meter.source_, meter.channel_, meter.path, meter.error_) ||
                !piece.reader->skip(from, meter.error_)) {
                return false;
            }
        }
        member.filtered = meter.startFilters();
        if (member.filtered) cascade_ = meter.highPass_ ? meter.highPass_->cascade() : meter.filter_.cascade();
        return true;
    }

    // The cross sums of the first five files, FL FR FC SL SR, against the
    // source `files` names when `foldDown`. False, with `error` set, when a
    // piece of the source cannot be opened.
    bool addCross(const UpmixFiles& files, bool foldDown, std::string& error) {
        crossPieces_ = std::vector<CrossPiece>(plan_.pieces);
        foldDown_ = foldDown;
        for (std::size_t k = 0; foldDown && k < plan_.pieces; ++k) {
            CrossPiece& piece = crossPieces_[k];
            piece.source = std::make_unique<SourceInput>();
            // It reads what is counted only, none of the warm-up.
            if (!piece.source->open(files, error) || !piece.source->skip(begin(k), error)) return false;
        }
        return true;
    }

    // Reads and measures part `part` of every file. False when reading fails
    // or once `stop` is set. Parts may run at once, on different threads.
    bool run(std::size_t part, const std::atomic<bool>& stop) {
        const std::size_t first = part * perPart_;
        const std::size_t last = std::min(plan_.pieces, first + perPart_);
        // Memory that is touched for the first time costs more than the
        // reading itself on some machines, so a part holds buffers and readings
        // only while it runs: a thread's next part, or the next file it
        // measures, finds that memory again.
        hold(first, last);
        const Release release{*this, first, last};
        // Lane i is channel c of piece k of a file, in groups of kCascadeLanes;
        // lanes past the last run on silence.
        std::vector<Lane> lanes;
        for (std::size_t m = 0; m < members_.size(); ++m) {
            for (std::size_t k = first; members_[m].filtered && k < last; ++k) {
                for (std::size_t c = 0; c < members_[m].width; ++c) lanes.push_back({m, k, c});
            }
        }
        const std::size_t slots = (lanes.size() + kCascadeLanes - 1) / kCascadeLanes * kCascadeLanes;
        std::vector<CascadeState> states(slots);
        std::vector<const float*> x(slots, kSilence.data());
        std::vector<double> sums(slots);
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            x[i] = members_[lanes[i].member].pieces[lanes[i].piece].buffers[lanes[i].channel].data();
        }
        // Piece k reads frame begin - warmUp + t at time t; the first piece reads
        // nothing while the others warm up, as its filters start from silence.
        // Reads are long (the kernel copies them straight over); the filters stop
        // at each 100 ms step to note its sum.
        const std::uint64_t lastStop = plan_.warmUp + (frames_ - begin(plan_.pieces - 1));
        const std::uint64_t total = plan_.warmUp + std::min(plan_.length, frames_);
        std::array<const float*, kCascadeLanes> at{};
        for (std::uint64_t t = 0; t < total;) {
            if (stop.load(std::memory_order_relaxed)) return false;
            std::uint64_t next = std::min<std::uint64_t>(total, t + kReadFrames);
            if (t < plan_.warmUp) next = std::min(next, plan_.warmUp);
            if (t < lastStop) next = std::min(next, lastStop);
            const auto n = static_cast<std::size_t>(next - t);
            const bool counting = t >= plan_.warmUp;
            for (std::size_t m = 0; m < members_.size(); ++m) {
                if (!read(members_[m], first, last, t, n, counting, errors_[part])) {
                    failed_[part] = m;
                    return false;
                }
            }
            if (!crossPieces_.empty() && counting && !addCross(first, last, t, n, errors_[part])) {
                failed_[part] = members_.size();
                return false;
            }
            for (std::uint64_t u = t; u < next;) {
                const std::uint64_t v = std::min(next, (u / step_ + 1) * step_);
                const auto offset = static_cast<std::size_t>(u - t);
                for (std::size_t group = 0; group < slots; group += kCascadeLanes) {
                    for (std::size_t lane = 0; lane < kCascadeLanes; ++lane) at[lane] = x[group + lane] + offset;
                    runCascadeLanes(cascade_, &states[group], at.data(), &sums[group], static_cast<std::size_t>(v - u));
                }
                if (counting) noteSums(lanes, sums, u - plan_.warmUp, v - plan_.warmUp);
                if (v == lastStop) {
                    for (std::size_t i = 0; i < lanes.size(); ++i) {
                        const Lane& lane = lanes[i];
                        if (lane.piece + 1 == plan_.pieces) members_[lane.member].endStates[lane.channel] = states[i];
                    }
                }
                u = v;
            }
            t = next;
        }
        finished_[part] = true;
        return true;
    }

    // Once every part has run: the pieces joined in order, the figures of one
    // pass over each file; or the first failure, on its file's meter or in
    // `crossError`. False when a part failed or was stopped.
    bool conclude(std::string& crossError) {
        for (std::size_t part = 0; part < parts_; ++part) {
            if (failed_[part] == kNone) continue;
            if (failed_[part] < members_.size()) {
                members_[failed_[part]].meter->error_ = errors_[part];
            } else {
                crossError = errors_[part];
            }
            return false;
        }
        for (std::size_t part = 0; part < parts_; ++part) {
            if (!finished_[part]) return false;  // stopped
        }
        for (Member& member : members_) conclude(member);
        return true;
    }

    // The cross sums of the pieces, added in order.
    CrossSums crossSums() const {
        CrossSums sums = crossPieces_.front().sums;
        for (std::size_t k = 1; k < crossPieces_.size(); ++k) sums.merge(crossPieces_[k].sums);
        sums.foldDownMeasured = foldDown_;
        return sums;
    }

    // Runs each part, one after the other, and joins them.
    bool runAll(const std::atomic<bool>& stop, std::string& crossError) {
        for (std::size_t part = 0; part < parts_; ++part) {
            if (!run(part, stop)) break;
        }
        return conclude(crossError);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    struct Member {
        FileMeter* meter = nullptr;
        std::size_t width = 1;
        bool lfe = false;
        bool filtered = false;
        std::vector<Piece> pieces;
        std::array<CascadeState, 2> endStates{};  // of the last piece's lanes
    };
    struct Lane {
        std::size_t member, piece, channel;
    };
    struct CrossPiece {
        std::unique_ptr<SourceInput> source;
        std::array<std::vector<float>, 2> buffers;
        CrossSums sums;
    };

    // Buffers for pieces [first, last) of every file and of the cross sums.
    void hold(std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            for (Member& member : members_) {
                for (std::size_t c = 0; c < member.width; ++c) member.pieces[k].buffers[c].resize(kReadFrames);
            }
            if (!crossPieces_.empty() && foldDown_) {
                for (std::vector<float>& buffer : crossPieces_[k].buffers) buffer.resize(kReadFrames);
            }
        }
    }
    // Pieces [first, last) are read no more: their buffers and readings go.
    struct Release {
        MeterPass& pass;
        std::size_t first, last;
        ~Release() {
            for (std::size_t k = first; k < last; ++k) {
                for (Member& member : pass.members_) {
                    member.pieces[k].reader.reset();
                    member.pieces[k].buffers = {};
                }
                if (!pass.crossPieces_.empty()) {
                    pass.crossPieces_[k].source.reset();
                    pass.crossPieces_[k].buffers = {};
                }
            }
        }
    };

    std::uint64_t begin(std::size_t k) const { return k * plan_.length; }
    std::uint64_t end(std::size_t k) const { return std::min(frames_, begin(k) + plan_.length); }
    bool inside(std::size_t k, std::uint64_t t, bool counting) const {
        return (k > 0 || counting) && begin(k) + t < end(k) + plan_.warmUp;
    }

    // Pieces [first, last) of a file's next n frames.
    bool read(Member& member, std::size_t first, std::size_t last, std::uint64_t t, std::size_t n, bool counting,
              std::string& error) {
        const bool source = member.meter->isSource();
        std::array<bool, kCascadeLanes> measured{};
        for (std::size_t k = first; k < last; ++k) {
            Piece& piece = member.pieces[k];
            if (!inside(k, t, counting)) {
                for (std::size_t c = 0; c < member.width; ++c) std::fill_n(piece.buffers[c].data(), n, 0.0f);
                continue;
            }
            if (!piece.reader->read(piece.buffers[0].data(), piece.buffers[1].data(), n, error)) return false;
            if (source) continue;
            const float* values = piece.buffers[0].data();
            if (!counting) {
                keepRecent(piece.recent, values, n);
                continue;
            }
            piece.peak.add(values, n);
            if (member.lfe) piece.energy += sumOfSquares(values, n);
            measured[k - first] = true;
        }
        float loudest = 0.0f;  // sample peak of the part so far
        for (std::size_t k = first; k < last; ++k) loudest = std::max(loudest, member.pieces[k].peak.peak);
        for (std::size_t k = first; k < last; ++k) {
            if (!measured[k - first]) continue;
            Piece& piece = member.pieces[k];
            if (k > 0 && t == plan_.warmUp) piece.truePeak.prime(piece.recent.data());
            // Every piece's true peak is at least the loudest sample of the file:
            // less of each has to be oversampled to know that it stays below.
            piece.truePeak.reach(loudest);
            piece.truePeak.add(piece.buffers[0].data(), n);
        }
        return true;
    }

    // The lanes' sums over frames [from, to) of each piece (to at most a step's
    // end) go to the pieces that have not ended.
    void noteSums(const std::vector<Lane>& lanes, const std::vector<double>& sums, std::uint64_t from, std::uint64_t to) {
        const bool stepEnds = to % step_ == 0;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            const Lane& lane = lanes[i];
            if (begin(lane.piece) + from >= end(lane.piece)) continue;  // the last piece has ended
            Member& member = members_[lane.member];
            Piece& piece = member.pieces[lane.piece];
            if (member.lfe) {
                piece.filtered += sums[i];
                continue;
            }
            piece.squares[lane.channel] += sums[i];
            if (stepEnds) {
                piece.steps[lane.channel].push_back(piece.squares[lane.channel]);
                piece.squares[lane.channel] = 0.0;
            }
        }
    }

    // The frames pieces [first, last) now hold, into the cross sums.
    bool addCross(std::size_t first, std::size_t last, std::uint64_t t, std::size_t n, std::string& error) {
        constexpr std::size_t kFl = 0, kFr = 1, kFc = 2, kSl = 3, kSr = 4;
        for (std::size_t k = first; k < last; ++k) {
            if (!inside(k, t, true)) continue;
            const auto channel = [&](std::size_t member) { return members_[member].pieces[k].buffers[0].data(); };
            CrossPiece& piece = crossPieces_[k];
            if (foldDown_) {
                float* left = piece.buffers[0].data();
                float* right = piece.buffers[1].data();
                if (!piece.source->read(left, right, n, error)) return false;
                piece.sums.foldDown.addSide(channel(kFl), channel(kFc), channel(kSl), left, n);
                piece.sums.foldDown.addSide(channel(kFr), channel(kFc), channel(kSr), right, n);
            }
            piece.sums.surround.add(channel(kSl), channel(kSr), n);
            piece.sums.frames += n;
        }
        return true;
    }

    void conclude(Member& member) {
        FileMeter& meter = *member.meter;
        const Piece& last = member.pieces.back();
        const std::uint64_t partial = (frames_ - begin(plan_.pieces - 1)) % step_;
        for (std::size_t c = 0; c < meter.lanes.size(); ++c) {
            std::vector<double> steps;
            for (const Piece& piece : member.pieces) steps.insert(steps.end(), piece.steps[c].begin(), piece.steps[c].end());
            meter.lanes[c].resume(std::move(steps), member.endStates[c], frames_, partial, last.squares[c]);
        }
        if (meter.highPass_) meter.highPass_->resume(member.endStates[0]);
        meter.truePeak = last.truePeak;
        for (const Piece& piece : member.pieces) {
            meter.peak.peak = std::max(meter.peak.peak, piece.peak.peak);
            meter.peak.clipped += piece.peak.clipped;
            meter.truePeak.merge(piece.truePeak);
            meter.energy += piece.energy;
            meter.aboveEnergy += piece.filtered;
        }
    }

    std::uint64_t frames_;
    std::uint64_t step_;
    std::size_t perPart_;  // pieces
    PiecePlan plan_;
    std::size_t parts_;
    std::vector<Member> members_;
    Cascade cascade_{};
    std::vector<CrossPiece> crossPieces_;
    bool foldDown_ = false;
    // Each part's failure: the file (members_.size(): the source of the cross
    // sums) and why.
    std::array<std::size_t, kCrossSetParts> failed_{};
    std::array<std::string, kCrossSetParts> errors_;
    std::array<bool, kCrossSetParts> finished_{};  // read to the end
};

void FileMeter::measure(const std::atomic<bool>& stop) {
    Reader first;
    if (!MeterPass::open(*this, first)) return;
    MeterPass pass(frames_, sampleRate_, isSource() ? 2 : 1, 1);
    if (pass.empty()) {
        startFilters();
        return;
    }
    std::string unused;  // no cross sums
    if (pass.add(*this)) pass.runAll(stop, unused);
}

CrossSetMeter::CrossSetMeter(const std::array<FileMeter*, 5>& meters, const UpmixFiles& files)
    : meters_(meters), files_(files) {}

CrossSetMeter::~CrossSetMeter() = default;

bool CrossSetMeter::open() {
    // What the pass cannot take is left to the passes over one file at a
    // time, which also say what is wrong with a file.
    std::array<Reader, 5> first;
    for (std::size_t m = 0; m < meters_.size(); ++m) {
        if (!MeterPass::open(*meters_[m], first[m])) return false;
        if (meters_[m]->sampleRate() != meters_[0]->sampleRate() || meters_[m]->frames() != meters_[0]->frames()) {
            return false;
        }
    }
    const std::uint32_t rate = meters_[0]->sampleRate();
    const std::uint64_t frames = meters_[0]->frames();
    bool foldDown = false;
    if (files_.hasSource()) {
        SourceInput source;
        std::string error;
        if (!source.open(files_, error)) return false;
        foldDown = source.sampleRate() == rate;
        if (foldDown && source.frames() != frames) return false;
    }
    pass_ = std::make_unique<MeterPass>(frames, rate, meters_.size(), kCrossSetParts);
    if (pass_->empty()) {
        pass_.reset();
        return false;
    }
    // From here on a failure is the files' own (one vanished, or cannot be
    // read): it stays, and the report says it.
    for (FileMeter* meter : meters_) {
        if (!pass_->add(*meter)) {
            opened_ = false;
            return true;
        }
    }
    opened_ = pass_->addCross(files_, foldDown, crossError_);
    return true;
}

void CrossSetMeter::measure(std::size_t part, const std::atomic<bool>& stop) {
    if (opened_ && part < pass_->parts()) pass_->run(part, stop);
}

void CrossSetMeter::conclude(CrossSums& cross, std::string& crossError) {
    if (opened_ && pass_->conclude(crossError_)) cross = pass_->crossSums();
    crossError = crossError_;
}

}  // namespace wexlo
