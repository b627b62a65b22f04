#include "report/report_session.h"

#include <algorithm>
#include <system_error>

#include "report/measure_upmix.h"

namespace wexlo {

ReportSession::ReportSession(const UpmixFiles& files) : files_(files) {
    files_.channels = {};
    try {
        thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        // No second thread to be had: finish() measures on the caller's.
    }
}

// The condition is told while the lock is held, as helgrind wants it.
ReportSession::~ReportSession() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void ReportSession::channelFinished(std::size_t channel, const std::string& path) {
    std::lock_guard lock(mutex_);
    if (channel >= announced_.size() || announced_[channel] || finishing_) return;
    announced_[channel] = true;
    files_.channels[channel] = path;
    changed_.notify_all();
}

void ReportSession::measure() {
    std::string error;
    const bool measured = readSet(files_, stop_, sums_, error);
    std::lock_guard lock(mutex_);
    measured_ = measured;
    error_ = error;
    done_ = true;
    changed_.notify_all();
}

void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    const auto all = [this] { return std::all_of(announced_.begin(), announced_.end(), [](bool a) { return a; }); };
    changed_.wait(lock, [&] { return stop_ || all() || finishing_; });
    if (stop_ || started_ || !all()) return;
    started_ = true;
    lock.unlock();
    measure();
}

std::optional<UpmixReport> ReportSession::finish(std::string& error) {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    for (std::size_t c = 0; c < 6; ++c) {
        if (announced_[c]) continue;
        // Never announced: the run did not make it, and an older file of that name is not this set's.
        error = std::string(kUpmixChannelNames[c]) + ": the run did not make this channel's file";
        return std::nullopt;
    }
    if (!started_) {
        started_ = true;
        lock.unlock();
        measure();
        lock.lock();
    }
    changed_.wait(lock, [this] { return done_; });
    if (!measured_) {
        error = error_;
        return std::nullopt;
    }
    return assembleReport(files_, sums_);
}

}  // namespace wexlo
