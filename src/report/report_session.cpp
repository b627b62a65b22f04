#include "report/report_session.h"

#include <algorithm>
#include <system_error>

#include "report/assemble_report.h"

namespace wexlo {

namespace {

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
    waiting_.push_back({Work::File, meter.get(), 0});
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
        queueCrossPasses();
    }
    changed_.notify_all();
}

void ReportSession::queueCrossPasses() {
    if (crossQueued_) return;
    for (std::size_t c : kCrossChannels) {
        if (channelMeters_[c] == nullptr) return;
    }
    crossFiles_ = files_;
    crossFiles_.channels[kLfeChannel].clear();
    crossQueued_ = true;
    for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) waiting_.push_back({Work::Cross, nullptr, stretch});
}

void ReportSession::measure(const Job& job) {
    if (job.work == Work::File) {
        job.meter->measure(stop_);
        return;
    }
    std::string reason;
    if (!measureCrossStretch(crossFiles_, job.stretch, cross_[job.stretch], reason, stop_)) {
        crossError_[job.stretch] = reason;
    }
}

bool ReportSession::measureWaiting(const std::array<Work, 2>& preference, std::unique_lock<std::mutex>& lock) {
    auto job = waiting_.end();
    for (Work work : preference) {
        job = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& waiting) { return waiting.work == work; });
        if (job != waiting_.end()) break;
    }
    if (job == waiting_.end()) return false;
    const Job taken = *job;
    waiting_.erase(job);
    ++busy_;
    lock.unlock();
    measure(taken);
    lock.lock();
    --busy_;
    changed_.notify_all();
    return true;
}

// The session's thread takes the files first, in the order they were
// announced: the cross passes can be cut into stretches for two threads to
// share, a file's pieces cannot.
void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        measureWaiting({Work::File, Work::Cross}, lock);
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
    changed_.notify_all();
    // This thread takes what the session's thread leaves, the cross passes first.
    while (measureWaiting({Work::Cross, Work::File}, lock)) {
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
