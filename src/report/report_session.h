#pragma once
// The report of a run, measured on a thread of the session's own once the run
// has made all six channel files: one reading of the set (readSet). A run
// that fails or is cancelled simply drops its session: the destructor stops
// the thread at its next block.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "report/set_pass.h"
#include "report/upmix_report.h"

namespace wexlo {

class ReportSession {
public:
    // The source that `files` names, if any, is measured with the set; its
    // channel paths are not looked at: each is announced by channelFinished.
    explicit ReportSession(const UpmixFiles& files);
    ~ReportSession();
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;

    // Channel `channel` (FL ... SR) is final at `path` (empty: the set has no
    // file for it). Any thread; returns at once. Only the first word about a
    // channel counts.
    void channelFinished(std::size_t channel, const std::string& path);

    // Waits for the measurement and makes the report. On failure (a channel
    // never announced, a file that cannot be opened or read, a channel file
    // that is not mono, channel files at different sample rates) returns
    // nothing and says why in `error`. Once only.
    std::optional<UpmixReport> finish(std::string& error);

private:
    void loop();
    void measure();  // with the lock not held

    UpmixFiles files_;
    std::array<bool, 6> announced_{};
    bool finishing_ = false;
    bool started_ = false;  // the reading has begun
    bool done_ = false;
    SetSums sums_;
    std::string error_;
    bool measured_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace wexlo
