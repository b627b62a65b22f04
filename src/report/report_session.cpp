#include "report/report_session.h"

#include <algorithm>
#include <system_error>

#include "report/assemble_report.h"

namespace wexlo {

namespace {

constexpr std::size_t kLanes = 2;        // filters side by side
constexpr std::size_t kSampleFiles = 2;  // files whose samples one thread reads in turn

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
    try {
        thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        // No second thread to be had: finish() measures everything on the caller's.
    }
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
    waiting_.push_back({Work::Filters, meter.get(), 0});
    if (meter->hasPart(MeterPart::Samples)) waiting_.push_back({Work::Samples, meter.get(), 0});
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

std::vector<ReportSession::Job> ReportSession::takeWaiting(const std::array<Work, 3>& preference,
                                                           bool& withSamples) {
    std::vector<Job> batch;
    withSamples = false;
    for (Work work : preference) {
        std::size_t taken = 0;
        const std::size_t most = work == Work::Filters ? kLanes : work == Work::Samples ? kSampleFiles : 1;
        for (auto job = waiting_.begin(); job != waiting_.end() && taken < most;) {
            if (job->work != work) {
                ++job;
                continue;
            }
            const std::size_t size = work == Work::Filters ? job->meter->filterLanes() : 1;
            if (taken + size > most && taken > 0) {
                ++job;
                continue;
            }
            taken += size;
            batch.push_back(*job);
            job = waiting_.erase(job);
        }
        if (batch.empty()) continue;
        // While the run goes on this thread is alone: a file read once does for both parts.
        // At the end the samples are left apart, for the other thread to share.
        if (work != Work::Filters || finishing_) return batch;
        const auto samplesOfBatch = [&](const Job& job) {
            return job.work == Work::Samples &&
                   std::any_of(batch.begin(), batch.end(), [&](const Job& inBatch) { return inBatch.meter == job.meter; });
        };
        const auto withOwnSamples = static_cast<std::ptrdiff_t>(
            std::count_if(batch.begin(), batch.end(), [](const Job& job) { return job.meter->hasSamples(); }));
        if (std::count_if(waiting_.begin(), waiting_.end(), samplesOfBatch) == withOwnSamples) {
            withSamples = true;
            std::erase_if(waiting_, samplesOfBatch);
        }
        return batch;
    }
    return batch;
}

void ReportSession::measure(const std::vector<Job>& batch, bool withSamples) {
    const Work work = batch.front().work;
    if (work == Work::Cross) {
        const std::size_t stretch = batch.front().stretch;
        std::string reason;
        if (!measureCrossStretch(files_, stretch, cross_[stretch], reason, stop_)) crossError_[stretch] = reason;
        return;
    }
    std::vector<FileMeter*> meters;
    for (const Job& job : batch) meters.push_back(job.meter);
    const MeterPart part = work == Work::Samples ? MeterPart::Samples : withSamples ? MeterPart::Both : MeterPart::Filters;
    measureSideBySide(meters, part, stop_);
}

bool ReportSession::measureWaiting(const std::array<Work, 3>& preference, std::unique_lock<std::mutex>& lock) {
    bool withSamples = false;
    const std::vector<Job> batch = takeWaiting(preference, withSamples);
    if (batch.empty()) return false;
    ++busy_;
    lock.unlock();
    measure(batch, withSamples);
    lock.lock();
    --busy_;
    changed_.notify_all();
    return true;
}

// The session's thread takes the filters first: they are the longest part of
// a file, and cannot be cut into stretches as the cross passes can.
void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        measureWaiting({Work::Filters, Work::Samples, Work::Cross}, lock);
    }
}

std::optional<UpmixReport> ReportSession::finish(std::string& error) {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    for (std::size_t c = 0; c < 6; ++c) {
        if (channelMeters_[c] != nullptr) continue;
        // Never announced: the run did not make it, and an older file of that name is not this set's.
        error = std::string(kUpmixChannelNames[c]) + ": the run did not make this channel's file";
        return std::nullopt;
    }
    // files_ no longer changes: the cross passes read it without the lock.
    for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) waiting_.push_back({Work::Cross, nullptr, stretch});
    changed_.notify_all();
    // This thread takes what the session's thread leaves, the cross passes first.
    while (measureWaiting({Work::Cross, Work::Samples, Work::Filters}, lock)) {
    }
    changed_.wait(lock, [this] { return busy_ == 0; });
    std::optional<std::string> crossError;
    CrossSums cross = cross_[0];
    for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) {
        if (!crossError) crossError = crossError_[stretch];
        if (stretch > 0) cross.merge(cross_[stretch]);
    }
    return assembleReport(channelMeters_, sourceMeter_, cross, crossError, error);
}

}  // namespace wexlo
