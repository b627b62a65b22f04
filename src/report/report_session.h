#pragma once
// The report of a run, measured while the run goes on: each channel file as
// soon as the run says it is final, the source from the start, on a thread of
// the session's own. What needs several files at once, and the gates of the
// loudness, are left for later: the cross passes as soon as the channels they
// read are final (the LFE is not among them), the gates for finish(), which
// also takes on whatever is still waiting, on the caller's thread, so that
// two cores share the rest.
//
// A run that fails or is cancelled simply drops its session: the destructor
// stops the thread at its next block.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "report/cross_sums.h"
#include "report/file_meter.h"
#include "report/upmix_report.h"

namespace wexlo {

class ReportSession {
public:
    // Starts measuring the source that `files` names, if any; its channel
    // paths are not looked at: each is announced by channelFinished.
    explicit ReportSession(const UpmixFiles& files);
    ~ReportSession();
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;

    // Channel `channel` (FL ... SR) is final at `path` (empty: the set has no
    // file for it). Any thread; returns at once. Only the first word about a
    // channel counts.
    void channelFinished(std::size_t channel, const std::string& path);

    // Waits for the measurements and makes the report. On failure (a channel
    // never announced, a file that cannot be opened or read, a channel file
    // that is not mono, channel files at different sample rates) returns
    // nothing and says why in `error`. Once only.
    std::optional<UpmixReport> finish(std::string& error);

private:
    enum class Work { File, Cross };
    struct Job {
        Work work;
        FileMeter* meter;     // of a file
        std::size_t stretch;  // of the cross passes
    };

    void loop();
    // Takes the next job waiting of the first kind in `preference` there is,
    // measures it with the lock released; false when nothing was waiting.
    bool measureWaiting(const std::array<Work, 2>& preference, std::unique_lock<std::mutex>& lock);
    void measure(const Job& job);
    void add(std::unique_ptr<FileMeter> meter);
    // Once the channels the cross passes read are all announced, queues them.
    void queueCrossPasses();

    std::vector<std::unique_ptr<FileMeter>> meters_;  // one per file announced, and the source
    std::array<FileMeter*, 6> channelMeters_{};
    FileMeter* sourceMeter_ = nullptr;
    UpmixFiles files_;  // the channel files announced, and the source
    UpmixFiles crossFiles_;  // what the cross passes read, set once before they are queued
    bool crossQueued_ = false;
    std::deque<Job> waiting_;
    std::size_t busy_ = 0;  // batches being measured
    bool finishing_ = false;
    std::array<CrossSums, kCrossStretches> cross_;
    std::array<std::optional<std::string>, kCrossStretches> crossError_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace wexlo
