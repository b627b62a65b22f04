#pragma once
// The report of a run, measured on a thread of its own (readSet) as soon as
// the run has made all six channel files, while the steps before the report
// (an encoder, the join) go on. A run that fails or is cancelled simply drops
// its session: the destructor stops the reading at its next block, as a
// cancel asked for while it reads does.

#include <array>
#include <atomic>
#include <cstddef>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "base/interrupts.h"
#include "report/set_pass.h"
#include "report/upmix_report.h"

namespace wexlo {

class ReportSession {
public:
    // The source that `files` names, if any, is measured with the set; its
    // channel paths are not looked at: each is announced by channelFinished.
    // `cancel`, when given, is the run's.
    explicit ReportSession(const UpmixFiles& files, const CancelToken* cancel = nullptr);
    ~ReportSession();
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;

    // Channel `channel` (FL ... SR) is final at `path` (empty: the set has no
    // file for it). Any thread; returns at once. Only the first word about a
    // channel counts.
    void channelFinished(std::size_t channel, const std::string& path);

    // Waits for the measurement and makes the report. On failure (a channel
    // never announced, a file that cannot be opened or read, a channel file
    // that is not mono, channel files at different sample rates, a cancel)
    // returns nothing and says why in `error`. Once only.
    std::optional<UpmixReport> finish(std::string& error);

private:
    bool measure() {
        return readSet(
            files_, [this] { return stop_ || (cancel_ != nullptr && cancel_->requested()); }, sums_, error_);
    }

    UpmixFiles files_;
    const CancelToken* cancel_;
    std::array<bool, 6> announced_{};
    bool finishing_ = false;
    SetSums sums_;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::future<bool> measured_;  // last: its thread reads everything above
};

}  // namespace wexlo
