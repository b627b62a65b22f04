#pragma once
// Runs the loudness meters of the set and of the source on a thread of their
// own, one block at a time, while the caller reads the next block and keeps its
// other sums: the K-weighting filters are the costliest part of the report.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "report/gated_loudness.h"

namespace wexlo {

class LoudnessWorker {
public:
    // `source` may be null. Both meters belong to the caller and must not be
    // touched until wait() has returned.
    LoudnessWorker(GatedLoudness& set, GatedLoudness* source);
    ~LoudnessWorker();
    LoudnessWorker(const LoudnessWorker&) = delete;
    LoudnessWorker& operator=(const LoudnessWorker&) = delete;

    // Hands over one block: six set channels and, with a source, two source
    // channels of `frames` samples. The buffers stay unchanged until wait().
    // Call wait() before the next post().
    void post(const float* const* set, const float* const* source, std::size_t frames);

    // Returns when the block last posted has been measured.
    void wait();

private:
    void loop();

    GatedLoudness& set_;
    GatedLoudness* source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const float* const* setBlock_ = nullptr;
    const float* const* sourceBlock_ = nullptr;
    std::size_t frames_ = 0;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace wexlo
