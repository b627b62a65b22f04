#include "report/report_session.h"

#include <algorithm>

#include "report/assemble_report.h"
#include "report/cross_sums.h"

namespace wexlo {

namespace {

constexpr std::size_t kLanes = 2;  // filters run side by side
constexpr std::size_t kSampleFiles = 2;

UpmixFiles withoutChannels(UpmixFiles files) {
    files.channels = {};
    return files;
}

}  // namespace

ReportSession::ReportSession(const UpmixFiles& files) : files_(withoutChannels(files)) {
    if (files.hasSource()) {
        auto meter = std::make_unique<FileMeter>(files_);
        sourceMeter_ = meter.get();
        add(std::move(meter));
    }
    thread_ = std::thread([this] { loop(); });
}

ReportSession::~ReportSession() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ReportSession::add(std::unique_ptr<FileMeter> meter) {
    for (MeterPart part : {MeterPart::Filters, MeterPart::Samples}) {
        if (meter->hasPart(part)) waiting_.push_back({meter.get(), part});
    }
    meters_.push_back(std::move(meter));
}

void ReportSession::channelFinished(std::size_t channel, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (channel >= channelMeters_.size() || channelMeters_[channel] != nullptr || finishing_) return;
        files_.channels[channel] = path;
        auto meter = std::make_unique<FileMeter>(channel, path);
        channelMeters_[channel] = meter.get();
        add(std::move(meter));
    }
    changed_.notify_all();
}

std::vector<FileMeter*> ReportSession::takeWaiting(MeterPart preferred, MeterPart& part) {
    const auto has = [this](MeterPart wanted) {
        return std::any_of(waiting_.begin(), waiting_.end(), [&](const Job& job) { return job.part == wanted; });
    };
    part = has(preferred) ? preferred : preferred == MeterPart::Filters ? MeterPart::Samples : MeterPart::Filters;
    std::vector<FileMeter*> batch;
    std::size_t lanes = 0;
    for (auto job = waiting_.begin(); job != waiting_.end();) {
        const std::size_t more = part == MeterPart::Filters ? job->meter->filterLanes() : 1;
        const std::size_t most = part == MeterPart::Filters ? kLanes : kSampleFiles;
        if (job->part != part || (lanes + more > most && !batch.empty())) {
            ++job;
            continue;
        }
        lanes += more;
        batch.push_back(job->meter);
        job = waiting_.erase(job);
        if (lanes >= most) break;
    }
    return batch;
}

bool ReportSession::measureWaiting(MeterPart preferred, std::unique_lock<std::mutex>& lock) {
    if (waiting_.empty()) return false;
    MeterPart part = preferred;
    const std::vector<FileMeter*> batch = takeWaiting(preferred, part);
    ++busy_;
    lock.unlock();
    measureSideBySide(batch, part, stop_);
    lock.lock();
    --busy_;
    changed_.notify_all();
    return true;
}

// The session's thread takes the filters first: they are the longest part of
// a file, and the caller's thread, at the end, the one left without them.
void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        measureWaiting(MeterPart::Filters, lock);
    }
}

std::optional<UpmixReport> ReportSession::finish(std::string& error) {
    UpmixFiles files;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        for (std::size_t c = 0; c < 6; ++c) {
            if (channelMeters_[c] != nullptr) continue;
            // Never announced: the run did not make it, and an older file of that name is not this set's.
            error = std::string(kUpmixChannelNames[c]) + ": the run did not make this channel's file";
            return std::nullopt;
        }
        files = files_;
    }
    // The figures over several files, here, while the thread goes on with the
    // files one by one; then this thread helps with what is still waiting.
    CrossSums cross;
    std::optional<std::string> crossError;
    std::string reason;
    if (!measureCrossSums(files, cross, reason, stop_)) crossError = reason;

    std::unique_lock lock(mutex_);
    while (measureWaiting(MeterPart::Samples, lock)) {
    }
    changed_.wait(lock, [this] { return busy_ == 0; });
    return assembleReport(channelMeters_, sourceMeter_, cross, crossError, error);
}

}  // namespace wexlo
