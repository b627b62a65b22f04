#include "report/report_session.h"

#include <algorithm>
#include <system_error>

namespace wexlo {

ReportSession::ReportSession(const UpmixFiles& files, const CancelToken* cancel) : files_(files), cancel_(cancel) {
    files_.channels = {};
}

// The future of std::async waits for its thread.
ReportSession::~ReportSession() { stop_ = true; }

void ReportSession::channelFinished(std::size_t channel, const std::string& path) {
    std::lock_guard lock(mutex_);
    if (channel >= announced_.size() || announced_[channel] || finishing_) return;
    announced_[channel] = true;
    files_.channels[channel] = path;
    if (!std::all_of(announced_.begin(), announced_.end(), [](bool a) { return a; })) return;
    try {
        measured_ = std::async(std::launch::async, [this] { return measure(); });
    } catch (const std::system_error&) {
        // No thread to be had: finish() measures on the caller's.
    }
}

std::optional<UpmixReport> ReportSession::finish(std::string& error) {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    for (std::size_t c = 0; c < 6; ++c) {
        if (announced_[c]) continue;
        // Never announced: the run did not make it, and an older file of that name is not this set's.
        error = std::string(kUpmixChannelNames[c]) + ": the run did not make this channel's file";
        return std::nullopt;
    }
    lock.unlock();
    if (!(measured_.valid() ? measured_.get() : measure())) {
        error = error_;
        return std::nullopt;
    }
    return assembleReport(files_, sums_);
}

}  // namespace wexlo
