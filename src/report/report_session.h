#pragma once
// The report of a run, measured while the run goes on, on a thread of the
// session's own: the source from the start; FL, FR, FC, SL and SR together
// with the cross sums, in one reading of each, once all five are final; the
// LFE as soon as it is. The gates of the loudness are left for finish(), which
// also takes on whatever is still waiting, on the caller's thread, so that two
// cores share the rest. Files the joint reading cannot take (of different
// lengths, say) are measured one by one, and the cross sums in stretches.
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
    enum class Work { File, Set, Cross };
    struct Job {
        Work work;
        FileMeter* meter;     // of a file
        std::size_t stretch;  // of the cross passes, or part of the joint reading
    };

    void loop();
    // Takes the first job waiting, or with `crossFirst` the first of the cross
    // passes if there is one, and measures it with the lock released; false
    // when nothing was waiting.
    bool measureWaiting(bool crossFirst, std::unique_lock<std::mutex>& lock);
    void measure(const Job& job);
    // Part `part` of the five files and the cross sums together; or, when they
    // cannot be, queues the files one by one and the cross passes in stretches.
    void measureSet(std::size_t part);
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
    // The joint reading: waiting for its first part, being opened, open, or
    // left to the passes file by file (the files cannot be read together).
    enum class SetStep { Waiting, Opening, Open, Apart };
    SetStep setStep_ = SetStep::Waiting;
    std::unique_ptr<CrossSetMeter> setMeter_;  // once open
    std::size_t setPartsDone_ = 0;
    std::array<CrossSums, kCrossStretches> cross_;
    std::array<std::optional<std::string>, kCrossStretches> crossError_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace wexlo
