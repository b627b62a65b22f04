#include "report/report_session.h"

#include "report/assemble_report.h"
#include "report/cross_sums.h"
#include "report/file_meter.h"

namespace wexlo {

namespace {

UpmixFiles withoutChannels(UpmixFiles files) {
    files.channels = {};
    return files;
}

}  // namespace

ReportSession::ReportSession(const UpmixFiles& files) : source_(withoutChannels(files)), files_(source_) {
    if (files.hasSource()) {
        meters_.push_back(std::make_unique<FileMeter>());
        sourceMeter_ = meters_.back().get();
        waiting_.push_back({sourceMeter_, 0, ""});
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

void ReportSession::channelFinished(std::size_t channel, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (channel >= channelMeters_.size() || channelMeters_[channel] != nullptr || finishing_) return;
        files_.channels[channel] = path;
        meters_.push_back(std::make_unique<FileMeter>());
        channelMeters_[channel] = meters_.back().get();
        waiting_.push_back({channelMeters_[channel], channel, path});
    }
    changed_.notify_all();
}

// Filters run two at a time: two channel files, or the source's two channels.
std::vector<ReportSession::Waiting> ReportSession::takeWaiting() {
    std::vector<Waiting> batch;
    std::size_t lanes = 0;
    while (!waiting_.empty()) {
        const std::size_t more = waiting_.front().meter == sourceMeter_ ? 2 : 1;
        if (lanes + more > 2 && !batch.empty()) break;
        lanes += more;
        batch.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    return batch;
}

// Opening a file reads its header: that too is done here, off the run's thread.
void ReportSession::measure(const std::vector<Waiting>& batch, std::unique_lock<std::mutex>& lock) {
    ++busy_;
    lock.unlock();
    std::vector<FileMeter*> meters;
    for (const Waiting& file : batch) {
        if (file.meter == sourceMeter_) {
            file.meter->openSource(source_);
        } else {
            file.meter->openChannel(file.channel, file.path);
        }
        meters.push_back(file.meter);
    }
    measureSideBySide(meters, stop_);
    lock.lock();
    --busy_;
    changed_.notify_all();
}

void ReportSession::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        measure(takeWaiting(), lock);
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
            meters_.push_back(std::make_unique<FileMeter>());
            channelMeters_[c] = meters_.back().get();
            channelMeters_[c]->error = std::string(kUpmixChannelNames[c]) + ": the run did not make this channel's file";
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
    while (!waiting_.empty()) measure(takeWaiting(), lock);
    changed_.wait(lock, [this] { return busy_ == 0; });
    return assembleReport(channelMeters_, sourceMeter_, cross, crossError, error);
}

}  // namespace wexlo
