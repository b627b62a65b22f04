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

// The source and the LFE are measured alone, at once; the other five wait
// until all of them are made, to be read together (queueCrossPasses).
void ReportSession::add(std::unique_ptr<FileMeter> meter) {
    if (meter->isSource() || meter.get() == channelMeters_[kLfeChannel]) waiting_.push_back({Work::File, meter.get(), 0});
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
    for (std::size_t part = 0; part < kCrossSetParts; ++part) waiting_.push_back({Work::Set, nullptr, part});
}

void ReportSession::measureSet(std::size_t part) {
    {
        std::unique_lock lock(mutex_);
        if (setStep_ == SetStep::Waiting) {
            // The first part to start opens the files, with the lock released.
            setStep_ = SetStep::Opening;
            lock.unlock();
            std::array<FileMeter*, std::size(kCrossChannels)> meters{};
            for (std::size_t m = 0; m < meters.size(); ++m) meters[m] = channelMeters_[kCrossChannels[m]];
            auto set = std::make_unique<CrossSetMeter>(meters, crossFiles_);
            const bool together = set->open();
            lock.lock();
            if (together) {
                setMeter_ = std::move(set);
                setStep_ = SetStep::Open;
            } else {
                setStep_ = SetStep::Apart;
                for (FileMeter* meter : meters) waiting_.push_back({Work::File, meter, 0});
                for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) waiting_.push_back({Work::Cross, nullptr, stretch});
            }
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return setStep_ != SetStep::Opening; });
        if (setStep_ == SetStep::Apart) return;
    }
    setMeter_->measure(part, stop_);
    {
        std::lock_guard lock(mutex_);
        if (++setPartsDone_ < kCrossSetParts) return;
    }
    std::string reason;
    setMeter_->conclude(cross_[0], reason);
    if (!reason.empty()) crossError_[0] = reason;
}

void ReportSession::measure(const Job& job) {
    if (job.work == Work::File) {
        job.meter->measure(stop_);
        return;
    }
    if (job.work == Work::Set) {
        measureSet(job.stretch);
        return;
    }
    std::string reason;
    if (!measureCrossStretch(crossFiles_, job.stretch, cross_[job.stretch], reason, stop_)) {
        crossError_[job.stretch] = reason;
    }
}

bool ReportSession::measureWaiting(bool crossFirst, std::unique_lock<std::mutex>& lock) {
    auto job = waiting_.begin();
    if (crossFirst) {
        const auto cross = std::find_if(waiting_.begin(), waiting_.end(), [](const Job& waiting) { return waiting.work == Work::Cross; });
        if (cross != waiting_.end()) job = cross;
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

// The session's thread takes the jobs in the order they came; finish() takes
// the cross passes first: they are cut into stretches for two threads to
// share, a file's pieces are not.
void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        measureWaiting(false, lock);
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
    // This thread takes what the session's thread leaves, the cross passes
    // first, until nothing waits and nothing is being measured: a joint
    // reading that cannot be leaves jobs behind when it ends.
    for (;;) {
        if (measureWaiting(true, lock)) continue;
        if (busy_ == 0) break;
        changed_.wait(lock);
    }
    std::optional<std::string> crossError;
    CrossSums cross = cross_[0];
    for (std::size_t stretch = 0; stretch < kCrossStretches; ++stretch) {
        if (!crossError) crossError = crossError_[stretch];
        if (stretch > 0) cross.merge(cross_[stretch]);
    }
    return assembleReport(channelMeters_, sourceMeter_, cross, crossError, error);
}

}  // namespace wexlo
